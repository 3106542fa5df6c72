#pragma once

// A validity pattern of a LINKS directory's links.def, tried on a value as
// the directory's Perl tries it, `$value =~ /$pattern/`: anywhere in the
// value unless the pattern anchors itself, with no modifiers, on bytes (the
// value's encoding is the directory's, not known here).
//
// Both builds try it with one engine, Boost.Regex from its headers alone
// (Debian carries no PCRE2 for mingw), so that a value gets one verdict on
// Linux and on Windows, a give-up included: the matcher's work is counted in
// steps, not timed. The pattern reaches Boost rewritten from Perl 5.36's
// syntax with every class, dot, case fold, anchor and escape spelled out as
// the bytes it matches, so that none of Boost's own readings come in (a line
// break that is also a CR, \x of a signed char, its POSIX classes, escapes
// Perl does not know); what is left to it, groups, alternation, quantifiers,
// lookaround and backreferences, it reads as Perl does. So Perl's rules for
// a byte string hold: \w \d \s, \b and case folding know ASCII only; $ and
// \Z match at the end or before a final line feed; . takes any byte but a
// line feed; an unknown escape is its letter (\Q and \E too, which quote
// only in Perl's double quotes, never in the value of $pattern); {,n} and
// blanks inside braces are quantifiers as in Perl 5.34; \10 is a
// backreference or octal by the groups before it.
//
// Where it answers otherwise than Perl, alike on both builds:
//   - a value that takes more than 100000 steps (about a millisecond) throws
//     instead of an answer: patterns that try the same bytes over and over,
//     such as ^(a+)+$ on aaa...ab, which Perl, memoising such tries, answers
//     at once, and, whatever the pattern, values of tens of thousands of
//     bytes, which no patterned column holds;
//   - refused though Perl takes them: what makes Perl match by Unicode rules
//     (\p \P \X \b{...} \N{...}, code points above 255, (?a) (?u) (?l)),
//     (?xx), recursion, verbs such as (*FAIL), a quantifier on an
//     assertion (^* \b+ (?=a)?), lookbehind of varying length, a name used
//     before its group, an empty atomic group, a condition other than a
//     group or a lookaround, more than 400 nested groups, a{n,m} with n > m
//     (which can never match), an unknown POSIX class in lowercase;
//   - refused as Boost would answer otherwise: a backreference or condition
//     inside the group it refers to, or on a group that a later round of a
//     repeat may skip, where Perl forgets what the group took in an earlier
//     round for some groups and not others; a repeat of at least 2 rounds on
//     a group that an assertion lets match nothing, as (?:(?=a)|a){2}.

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
