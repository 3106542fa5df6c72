#pragma once

// A validity pattern of a LINKS directory's links.def, tried on a value as
// the directory's Perl tries it, `$value =~ /$pattern/`: anywhere in the
// value unless the pattern anchors itself, with no modifiers, on bytes (the
// value's encoding is the directory's, not known here). Whether the
// directory tries a pattern at all ("" and "0" are false for Perl) is
// TColumnRules' business.
//
// Both builds match with PCRE2 10.42, the Linux one with Debian's library,
// the Windows one with the same sources built in, both with its interpreter
// and the same limits, so that a value gets one verdict on both, a give-up
// included. Perl's rules for a byte string hold: \w \d \s, \b, POSIX
// classes and case folding know ASCII only; $ and \Z match at the end or
// before a final line feed; . takes any byte but a line feed. Before PCRE2
// reads the pattern, a short pass spells what PCRE2's syntax reads otherwise
// than Perl's: an escape Perl does not know is its letter (\Q and \E too,
// which quote only in Perl's double quotes, never in the value of $pattern;
// in a class \z \A \R \X and others); {,n} and blanks inside braces are a
// quantifier as in Perl 5.34, braces with nothing to repeat are text, {n,m}
// with n > m never matches; a quantifier may follow ^ $ \b \A \z \K; blanks
// may sit inside \x{ } \o{ } \g{ } \k{ }; \N{U+41} is \x{41}; a - beside a
// class escape or a POSIX class in a class is a member, and [:alpha:]
// outside a class a class of its bytes; what only PCRE2 knows ((*UTF),
// (*LIMIT_MATCH=1) and its other settings, (?C1), (?*...), \g<1>) is refused.
//
// Where it answers otherwise than Perl 5.36, measured against perl by
// tests/PerlPatternTest.cpp (alike on both builds):
//   - it gives up where a value takes more than 10,000,000 steps of
//     backtracking (some 0.1 s here), or holds more points to go back to at
//     once than 16 MiB of them, in a pattern that holds a backreference, an
//     atomic group, a possessive repeat, \K or a verb: Perl, remembering
//     what it has tried, answers at once. A pattern without any of them that
//     backtracking has not answered in 100,000 steps is answered by PCRE2's
//     other matcher, which follows every way through the pattern at once and
//     never backtracks: ^(\w+\s?)+$ on any title, ^(a+)+$ on 25 a's and a
//     b, ^(a+)+\1?$ gives up;
//   - refused though Perl takes them: \N{name}, code points above 255
//     (\x{100}, \400), \b{wb} and its kind, (?a) (?u) (?d) (?l) (?p), an
//     unknown POSIX name such as [[:a:]], which Perl takes for text,
//     lookbehind of varying length (?<=ab?), a condition on a group number
//     the pattern does not have (?(1)a|b), a branch reset whose alternatives
//     name one group differently, more than 250 nested groups, a group name
//     of more than 32 bytes, a pattern that compiles to more than 64 KiB
//     (8,000 alternatives of 4 to 8 bytes), and \K repeated without bound
//     right after an option, (?i)\K+, which Perl refuses elsewhere;
//   - what a group holds: a backreference or condition on a group inside a
//     repeat sees what an earlier round took where Perl forgets it in some
//     patterns (^(a(b)?)+\2$ on "abab", ^(?:x(a)?)+\1$ on "xaxa",
//     ((?(1)a|b)\N){2} on "baa\r"), and sees nothing of what a negative
//     lookahead's failed try, a failed alternative of a repeated atomic
//     group, or a backtracked round of a possessive repeat of a group that
//     may match nothing took, where Perl keeps it ((?!(a)b)a\1 on "aa");
//   - where Perl 5.36 errs: a pattern that starts with a lookahead that may
//     match nothing, then a class ((?=\d{0})\w on "a", ^(?=\s*)\S+$ on "b"),
//     which Perl's optimiser refuses; \R under a quantifier, which Perl
//     backtracks into the middle of a CR LF (^\R??b and \R?\A on a CR LF);
//     ^ with a possessive quantifier (^++a), whose ^ Perl forgets; {n,m}
//     with n > m in a repeated group ((?:[ab]{2,1}){2}\n matches "\n_");
//   - a pattern that holds \p or \P, for which Perl reads \w \s \b, POSIX
//     classes and case folding by Unicode's rules on the bytes 128 to 255
//     as Latin-1 letters (^\p{L}\w$ on "a\xE9").
// In a differential of 3,200,000 generated pairs of small patterns and
// values (leaving out a lookahead first, a quantifier on an assertion or \R,
// {n,m} with n > m, and a reference to a group in a negative lookahead or a
// branch reset), every answer was Perl's.

#include <memory>
#include <string>
#include <string_view>

class TPerlPattern {
public:
    // Throws std::invalid_argument, with the compiler's reason, for a
    // pattern that does not compile.
    explicit TPerlPattern(const std::string& pattern);
    ~TPerlPattern();
    TPerlPattern(TPerlPattern&&) noexcept;
    TPerlPattern& operator=(TPerlPattern&&) noexcept;

    // Throws std::runtime_error when the matcher gives up on the value (too
    // much backtracking) without an answer, its message naming the pattern:
    // "the pattern '^(a+)+$' gave up on this value: ...". Keeps nothing
    // between values.
    bool Matches(std::string_view value) const;

private:
    struct TCompiled;
    std::unique_ptr<TCompiled> Compiled_;
};
