#pragma once

// A validity pattern of a LINKS directory's links.def, tried on a value as
// the directory's Perl tries it, `$value =~ /$pattern/`: anywhere in the
// value unless the pattern anchors itself, with no modifiers, on bytes (the
// value's encoding is the directory's, not known here).
//
// Linux builds it with PCRE2, which reads Perl's syntax once the few forms
// it reads otherwise are rewritten (escapes of letters that Perl's engine
// takes for the letters, \Q and \E among them; Perl 5.34's {,n}). The
// Windows build has no PCRE2 (Debian carries no mingw build or sources of it,
// and nothing is fetched at build time) and uses std::regex's ECMAScript
// grammar instead.
// That agrees with Perl on what directories' patterns use: ^ and $, the
// classes \d \w \s and [...], . , alternation with its low precedence, the
// quantifiers * + ? {n,m} and their lazy forms, groups, \b, backreferences.
// Where it differs:
//   - lookbehind, named groups and inline modifiers such as (?i) do not
//     compile there; escapes it would take for a bare letter (\A \z \Z \Q
//     \E \h \v \p ...) and possessive quantifiers (a++) are refused before
//     it sees them; so a links.def that uses them fails at once on Windows
//     rather than matching otherwise;
//   - $ matches only at the very end, where Perl also matches before a final
//     line feed, and . does not match a CR, where Perl's does; the values
//     tried are trimmed of such blanks first, so this shows only inside a
//     value;
//   - bytes of 128 and above are signed chars there, so a range such as
//     [\x00-\xff] that crosses 127 does not compile, and a ] first in a class
//     ends it, where Perl takes it for itself;
//   - its matcher recurses for every byte it matches, so it tries values of
//     up to 1000 bytes only and gives up on longer ones (a column's maximum
//     length is checked before its pattern, and the patterned columns of a
//     directory hold far less).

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
    // "the pattern '^(a+)+$' gave up on this value: ...". One value at a
    // time: a pattern keeps its matcher's working memory between values.
    bool Matches(std::string_view value) const;

private:
    struct TCompiled;
    std::unique_ptr<TCompiled> Compiled_;
};
