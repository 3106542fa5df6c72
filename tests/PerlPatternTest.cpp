// The validity patterns of links.def, tried on values as the directory's Perl
// tries them. Perl 5.36 itself is the oracle: every pair of pattern and value
// below goes through one perl process, and TPerlPattern must give Perl's
// verdict (a match, none, or a pattern refused at compile), save where
// PerlPattern.h says it answers otherwise, which the row names. A few tables
// hold their verdicts written out, so that the tests still mean something
// where there is no perl (the Windows build under Wine).

#include "directory/ColumnRules.h"
#include "directory/LinksDef.h"
#include "directory/PerlPattern.h"
#include "testkit/MemoryStream.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum class EVerdict { Match, NoMatch, Refused, GaveUp };

const char* Shown(EVerdict verdict)
{
    switch (verdict) {
    case EVerdict::Match:
        return "match";
    case EVerdict::NoMatch:
        return "no match";
    case EVerdict::Refused:
        return "refused";
    case EVerdict::GaveUp:
        return "gave up";
    }
    return "?";
}

EVerdict VerdictOf(const std::string& pattern, const std::string& value)
{
    std::optional<TPerlPattern> compiled;
    try {
        compiled.emplace(pattern);
    } catch (const std::invalid_argument&) {
        return EVerdict::Refused;
    }
    try {
        return compiled->Matches(value) ? EVerdict::Match : EVerdict::NoMatch;
    } catch (const std::runtime_error&) {
        return EVerdict::GaveUp;
    }
}

struct TPair {
    std::string Pattern;
    std::string Value;
};

// Bytes outside printable ASCII as \xhh, for the messages of a failure.
std::string Printable(const std::string& bytes)
{
    std::string shown;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        }
    }
    return shown;
}

// As the directory tries a pattern, /$pattern/ on the value's bytes, with
// the pattern compiled first on its own so that a pattern Perl refuses is
// told from a value it does not match. Pattern and value come in hex, two
// to a line.
const char* const PerlVerdicts = R"(no warnings;
binmode STDIN; binmode STDOUT;
while (my $line = <STDIN>) {
    chomp $line;
    my ($pattern, $value) = map { pack 'H*', $_ } split / /, $line, -1;
    my $compiled = eval { qr/$pattern/ };
    if (!defined $compiled) { print "refused\n"; next }
    print $value =~ $compiled ? "match\n" : "no match\n";
}
)";

// Perl's verdicts on the pairs, from one perl process; none where there is
// no perl to ask.
std::optional<std::vector<EVerdict>> PerlsVerdicts(const std::vector<TPair>& pairs)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path()
        / ("quorvane-perl-" + std::to_string(std::random_device {}()) + "-" + std::to_string(pairs.size()));
    fs::create_directories(folder);
    const fs::path script = folder / "verdicts.pl", input = folder / "pairs", output = folder / "verdicts";
    std::ofstream(script, std::ios::binary) << PerlVerdicts;
    {
        std::ofstream lines(input, std::ios::binary);
        for (const TPair& pair : pairs)
            lines << HexOf(pair.Pattern) << ' ' << HexOf(pair.Value) << '\n';
    }
    const std::string command
        = "perl \"" + script.string() + "\" <\"" + input.string() + "\" >\"" + output.string() + "\"";
    const int status = std::system(command.c_str());
    std::vector<EVerdict> verdicts;
    std::ifstream answers(output, std::ios::binary);
    for (std::string line; std::getline(answers, line);)
        verdicts.push_back(line == "match"  ? EVerdict::Match
                : line == "no match"        ? EVerdict::NoMatch
                                            : EVerdict::Refused);
    answers.close();
    fs::remove_all(folder);
    if (status != 0 || verdicts.size() != pairs.size())
        return std::nullopt;
    return verdicts;
}

// A pair that Perl judges, and where PerlPattern.h says TPerlPattern answers
// otherwise, what it answers instead.
struct TPerlRow {
    const char* Name;
    std::string Pattern;
    std::string Value;
    std::optional<EVerdict> Differs = std::nullopt;
};

// Every row through perl once; a row that differs from Perl fails unless it
// says so, and one that says so fails when it no longer differs.
void ExpectPerlsVerdicts(const std::vector<TPerlRow>& rows)
{
    std::vector<TPair> pairs;
    for (const TPerlRow& row : rows)
        pairs.push_back({ row.Pattern, row.Value });
    std::optional<std::vector<EVerdict>> perl = PerlsVerdicts(pairs);
    if (!perl)
        GTEST_SKIP() << "perl is missing: Perl is the oracle of these patterns";
    for (size_t i = 0; i < rows.size(); ++i) {
        const TPerlRow& row = rows[i];
        SCOPED_TRACE(std::string(row.Name) + ": " + Printable(row.Pattern) + " on '" + Printable(row.Value) + "'");
        const EVerdict ours = VerdictOf(row.Pattern, row.Value);
        if (row.Differs) {
            EXPECT_NE((*perl)[i], *row.Differs) << "the row says Perl answers otherwise";
            EXPECT_EQ(Shown(ours), std::string(Shown(*row.Differs)));
        } else {
            EXPECT_EQ(Shown(ours), std::string(Shown((*perl)[i])));
        }
    }
}

// A pair whose verdict the test writes out: TPerlPattern must give it, and
// perl, where there is one, too.
struct TWrittenCase {
    const char* Name;
    std::string Pattern;
    std::string Value;
    bool Matches;
};

void ExpectWrittenVerdicts(const std::vector<TWrittenCase>& cases)
{
    std::vector<TPerlRow> rows;
    for (const TWrittenCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(TPerlPattern(row.Pattern).Matches(row.Value), row.Matches);
        rows.push_back({ row.Name, row.Pattern, row.Value });
    }
    ExpectPerlsVerdicts(rows);
}

std::string Repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// What both builds must read as Perl does on what directories write, with
// Perl 5.36's verdicts written out; perl, where there is one, confirms them.
TEST(PerlPattern, MatchesAsPerlOnWhatDirectoriesWrite)
{
    const std::vector<TWrittenCase> cases = {
        { "digits", "^\\d+$", "123", true },
        { "digits and a letter", "^\\d+$", "12a", false },
        { "a digit anywhere", "\\d", "a1", true },
        { "^ binds to the first alternative only", "^http|news", "a news", true },
        { "^ before a group of alternatives", "^(http|news)", "a news", false },
        { "word boundaries", "\\bcat\\b", "a cat sat", true },
        { "no boundary inside a word", "\\bcat\\b", "concat", false },
        { "a group twice", "^(ab){2}$", "abab", true },
        { "a group thrice for twice", "^(ab){2}$", "ababab", false },
        { "a lazy repeat", "^a.*?b$", "axxb", true },
        { "an address", "^[^@\\s]+@[^@\\s]+$", "a@b", true },
        { "an address with a blank", "^[^@\\s]+@[^@\\s]+$", "a b@c", false },
        { "a backreference", "^(a)\\1$", "aa", true },
        { "word bytes", "^\\w+$", "under_score9", true },
        { "bytes beyond ASCII are no word letters", "^\\w+$", "\xED\x95\x9C", false },
        { "a POSIX class", "^[[:alpha:]]+$", "Abc", true },
        { "a byte in hex", "^\\x41\\.$", "A.", true },
        { "$ binds to the last alternative only", "^No|Yes$", "Nope", true },
        { "$ after a group of alternatives", "^(No|Yes)$", "Nope", false },
        { "$ before a final line feed", "^\\d+$", "123\n", true },
        { "$ before one line feed only", "^\\d+$", "123\n\n", false },
        { "\\z is the very end", "a\\z", "a\n", false },
        { ". takes no line feed", "^a.b$", "a\nb", false },
        { ". takes a CR", "^a.b$", "a\rb", true },
        { "case folds ASCII only", "(?i)^\\xe9$", "\xC9", false },
        { "an atomic group gives nothing back", "^(?>a+)a", "aaa", false },
        { "a possessive repeat gives nothing back", "^a++a", "aaa", false },
        { "\\Q is the letter Q", "^\\Qa.b\\E$", "QaxbE", true },
        { "\\Q quotes nothing", "^\\Qa.b\\E$", "a.b", false },
        { "an unknown escape is its letter", "^a\\yb$", "ayb", true },
        { "{,n} repeats up to n", "^x{,2}$", "xx", true },
        { "{,n} is no text", "^x{,2}$", "x{,2}", false },
        { "braces with nothing to repeat are text", "{ 2 }", "{ 2 }", true },
        { "a - after a class is a member", "^[\\d-z]+$", "1-z", true },
        { "a - after a class starts no range", "^[\\d-z]+$", "y", false },
        { "an empty lookahead", "^(?=)a", "a", true },
    };
    ExpectWrittenVerdicts(cases);
}

TEST(PerlPattern, RefusesWhatPerlRefuses)
{
    // Written out; perl, where there is one, refuses each of them too.
    const char* const patterns[] = { "^(ab", "[a", "*a", "a\\Cb", "\\d{", "\\y{", "a**", "a{2}{3}",
        "x?+?", "a+*", "\\c", "[[:foo:]]", "[[.a.]]", "\\o{}", "a{65535}", "x{02}", "(?^-i)a", "\\k<n>", "(a)\\2",
        "\\81", "\\x{41", "(?(1)a|b|c)", "(?=a\\K)", "[]", "(?(<n>)a|b)", "(*CR)a", "(*LIMIT_MATCH=10)a", "(?C1)a",
        "\\g<1>(a)", "(?*a)a", "[z-a]", "a|*", "(*napla:a)a", "\\N{x}", "\\K+", "a\\K{2,}" };
    std::vector<TPerlRow> rows;
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        EXPECT_THROW(TPerlPattern { pattern }, std::invalid_argument);
        rows.push_back({ "refused", pattern, "a" });
    }
    ExpectPerlsVerdicts(rows);
}

TEST(PerlPattern, PlacesARefusalInThePatternAsWritten)
{
    // The byte counts from 0 in the administrator's pattern, not in what
    // reaches the engine: \y before it becomes one byte there.
    try {
        TPerlPattern pattern("\\y\\y(a");
        ADD_FAILURE() << "compiled";
    } catch (const std::invalid_argument& error) {
        EXPECT_TRUE(std::string(error.what()).ends_with(" at byte 6")) << error.what();
    }
}

TEST(PerlPattern, GivesUpOnACatastrophicValueNamingThePattern)
{
    // Each a more doubles the ways to split the a's among the groups; the
    // backreference keeps the matcher that never backtracks out.
    TPerlPattern pattern("^(a+)+\\1?$");
    try {
        pattern.Matches(std::string(32, 'a') + "b");
        ADD_FAILURE() << "answered";
    } catch (const std::runtime_error& givenUp) {
        EXPECT_EQ(std::string(givenUp.what()),
            "the pattern '^(a+)+\\1?$' gave up on this value: it takes more than 10000000 steps");
    }
    // The matcher is fit for the next value.
    EXPECT_TRUE(pattern.Matches("aaaa"));
    EXPECT_FALSE(pattern.Matches("aaab"));
}

// Twenty groups nested in one another, around a word and a blank.
const std::string TwentyNestedGroups = std::string(20, '(') + "\\w+\\s?" + std::string(20, ')');

// Where backtracking explodes and the pattern holds what only backtracking
// can match (a backreference, an atomic group, a possessive repeat).
TEST(PerlPattern, GivesUpWhereBacktrackingExplodesAndOnlyItCanMatch)
{
    struct TCase {
        const char* Name;
        std::string Pattern;
        std::string Value;
    };
    const TCase cases[] = {
        { "a title of 44 bytes that ends in !, a backreference", "^([\\w-]+\\s?)*\\1?$",
            "Links to the best pages about gardening now!" },
        { "26 bytes, an atomic group", "^(?>x?)(a+)+$", std::string(25, 'a') + "b" },
        { "26 bytes, a possessive repeat", "^(a+)+x?+$", std::string(25, 'a') + "b" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_THROW(TPerlPattern(row.Pattern).Matches(row.Value), std::runtime_error);
    }
}

// Realistic rules on realistic values get the directory's answer, written
// out: Perl answers each of them at once.
TEST(PerlPattern, AnswersRealisticRulesOnRealisticValues)
{
    const std::vector<TWrittenCase> cases = {
        { "words only, on a title that ends in !", "^(\\w+\\s?)+$", "Welcome to my homepage!", false },
        { "words only, on a title of words", "^(\\w+\\s?)+$", "Welcome to my homepage", true },
        { "words only, on a title of five words and !", "^(\\w+\\s?)+$", "The Best Free Games on the Web!", false },
        // Backtracking gives up on these; the matcher that follows every way
        // at once answers, as Perl does.
        { "words only, on a title of four words and .", "^(\\w+\\s?)+$", "Gardening tips for beginners.", false },
        { "a title of 44 bytes that ends in !", "^([\\w-]+\\s?)*$", "Links to the best pages about gardening now!",
            false },
        { "26 bytes", "^(a+)+$", std::string(25, 'a') + "b", false },
        { "600 bytes through twenty groups", "^" + TwentyNestedGroups + "*$", Repeated("word ", 119) + "word!",
            false },
        { "600 bytes through twenty groups, one more word", "^" + TwentyNestedGroups + "*$",
            Repeated("word ", 120), true },
        { "a title of 44 bytes", "^([\\w-]+\\s?)*$", "Links to the best pages about gardening now-", true },
        { "100 words", "^(\\w+\\s?)*$", Repeated("word ", 100), true },
        { "alternatives over 498 bytes", "^(a|b|c)*$", Repeated("abc", 166), true },
        { "alternatives over 498 bytes and one more", "^(a|b|c)*$", Repeated("abc", 166) + "d", false },
        { "an address rule on 75 bytes", ".+@.+\\..+", "." + Repeated("a@", 37), false },
        { "600 bytes through twenty groups", "^" + TwentyNestedGroups + "*$", Repeated("word ", 120), true },
        { "600 bytes in twenty groups", "^" + std::string(20, '(') + "[a-z]+" + std::string(20, ')') + "$",
            std::string(600, 'a'), true },
    };
    ExpectWrittenVerdicts(cases);
}

// Perl's readings that other engines read otherwise, what PCRE2's syntax
// reads otherwise than Perl's, and what earlier matchers of ours answered
// otherwise than Perl: Perl gives each verdict.
TEST(PerlPattern, AnswersAsPerlWhereEnginesDiffer)
{
    const std::string deepNesting = std::string(251, '(') + "a" + std::string(251, ')');
    std::string manyWords = "word0";
    for (int i = 1; i < 8000; ++i)
        manyWords += "|word" + std::to_string(i);
    const std::vector<TPerlRow> rows = {
        // What Perl reads otherwise than other engines.
        { "\\cA is the byte 1", "^\\cA$", "\x01" },
        { "\\cA is no A", "^\\cA$", "A" },
        { "lookbehind", "(?<=\\$)\\d+", "cost $12" },
        { "negative lookbehind", "(?<!\\$)\\b\\d+", "cost $12" },
        { "(?i)", "^(?i)abc$", "AbC" },
        { "(?i) ends with its group", "^(?:(?i)a)b$", "AB" },
        { "(?i:...)", "^(?i:a)b$", "Ab" },
        { "(?^)", "(?i)^(?^:a)$", "A" },
        { "\\A and \\z", "\\Aab\\z", "ab" },
        { "\\Z before a final line feed", "a\\Z", "a\n" },
        { "(?s) . takes a line feed", "(?s)^a.b$", "a\nb" },
        { "(?m) ^ after a line feed", "(?m)^b", "a\nb" },
        { "(?m) no line starts after a CR", "(?m)^b", "a\rb" },
        { "(?m) $ before a line feed", "(?m)a$", "a\nb" },
        { "a negated POSIX class", "^[[:^digit:]]+$", "ab-" },
        { "POSIX punctuation", "^[[:punct:]]+$", "$+<=>^`|~" },
        { "POSIX blanks", "^[[:space:]]+$", " \t\v\f\r\n" },
        { "[:^lower:] under (?i) takes no letter", "(?i)[[:^lower:]]", "a" },
        { "\\h takes a no-break space", "^\\h$", "\xA0" },
        { "\\s takes no no-break space", "^\\s$", "\xA0" },
        { "\\s takes a vertical tab", "^\\s$", "\v" },
        { "\\v takes a vertical tab", "^\\v$", "\x0B" },
        { "\\v takes a next line", "^\\v$", "\x85" },
        { "\\R takes CR LF", "^\\R$", "\r\n" },
        { "\\R takes a next line", "^\\R$", "\x85" },
        { "\\N takes no line feed", "^\\N$", "\n" },
        { "\\X takes CR LF as one", "^\\X$", "\r\n" },
        { "no word boundary between punctuation", "\\b", ".-" },
        { "octal", "^\\101$", "A" },
        { "\\10 with fewer groups is octal", "^(a)\\10$", "a\x08" },
        { "\\g{-1}", "^(a)(b)\\g{-1}$", "abb" },
        { "a named group", "^(?<d>\\d)\\k<d>$", "11" },
        { "a named group in Python's form", "^(?P<d>\\d)(?P=d)$", "11" },
        { "two groups of one name", "^(?:(?<d>a)|(?<d>b))\\k<d>$", "bb" },
        { "branch reset", "^(?|(a)|(b))\\1$", "bb" },
        { "a condition on a group", "^(a)?(?(1)b|c)$", "c" },
        { "a condition on a lookahead", "^(?(?=a)ab|c)$", "ab" },
        { "recursion", "^(a(?1)?b)$", "aabb" },
        { "a call of a named group", "^(?<x>ab)(?&x)$", "abab" },
        { "(*FAIL)", "^(?:a(*FAIL)|ab)$", "ab" },
        { "(*COMMIT)", "a(*COMMIT)b", "acab" },
        { "(*PRUNE)", "^(?:a+(*PRUNE)b|aac)", "aac" },
        { "(*SKIP)", "a+(*SKIP)b|ac", "aac" },
        { "(*ACCEPT)", "^a(*ACCEPT)b", "ac" },
        { "a lookahead by its name", "(*pla:a)a", "a" },
        { "an atomic group by its name", "^(*atomic:a+)a", "aa" },
        { "\\K", "a\\Kb", "ab" },
        { "(?x) skips blanks and comments", "(?x)^ a b # c\n$", "ab" },
        { "(?x) skips no escaped blank", "(?x)^a\\ b$", "a b" },
        { "(?x) ends with its group", "^(?x: a )b c$", "ab c" },
        { "(?xx) skips blanks in a class", "(?xx)^[a b]+$", "ab" },
        { "(?n) captures nothing", "(?n)^(a)\\1$", "aa" },
        { "an empty class is no class", "^[]a]$", "]" },
        { "a negated ] first", "^[^]a]$", "b" },
        { "a - first in a class", "^[-a]+$", "-a" },
        { "a - last in a class", "^[a-]+$", "-a" },
        { "a - after a range", "^[a-c-e]+$", "-" },
        { "a backspace in a class", "^[\\b]$", "\b" },
        { "\\8 in a class is 8", "^[\\8]$", "8" },
        { "\\x without digits is NUL", "^\\x$", std::string(1, '\0') },
        { "\\c? is DEL", "^\\c?$", "\x7F" },
        { "a repeated lookahead", "^(?=a){2}a", "a" },
        { "a lookahead not to repeat", "^(?=a){0}b", "b" },
        // What PCRE2's syntax reads otherwise than Perl's.
        { "\\Q is Q", "^\\Qa.b\\E$", "Qa.bE" },
        { "\\Q quotes no dot", "^\\Qa.b\\E$", "QaxbE" },
        { "\\Q then a quantifier", "^\\Q{2}$", "QQ" },
        { "\\E alone", "^a\\Eb$", "aEb" },
        { "\\U is U", "^\\Ua$", "Ua" },
        { "\\L is L", "^\\La$", "La" },
        { "\\l is l", "^\\la$", "la" },
        { "\\F is F", "^\\F$", "F" },
        { "\\i is i", "^\\i$", "i" },
        { "\\Y is Y", "^\\Y$", "Y" },
        { "\\z in a class is z", "^[\\z\\A]+$", "zA" },
        { "\\R in a class is R", "^[\\R]$", "R" },
        { "\\X in a class is X", "^[\\X]$", "X" },
        { "\\B in a class is B", "^[\\B]$", "B" },
        { "\\k in a class is k", "^[\\k]$", "k" },
        { "\\Q in a class is Q", "^[\\Q.]+$", "Q." },
        { "\\E in a class is E", "^[a\\E]+$", "aE" },
        { "\\Q starts a range in a class", "^[\\Q-a]$", "X" },
        { "an unknown escape after a POSIX class", "^[[:digit:]\\z]+$", "1z" },
        { "] first then an unknown escape", "^[]\\y]+$", "]y" },
        { "an unknown escape in a comment", "(?#\\y)^a$", "a" },
        { "[:alpha:] outside a class is a class of its bytes", "^[:alpha:]$", "p" },
        { "a - after \\d", "^[\\d-z]+$", "1-z" },
        { "a - after \\w", "^[\\w-a]+$", "-" },
        { "a - before \\w", "^[a-\\w]+$", "-" },
        { "a - between two classes", "^[\\w-\\d]+$", "-" },
        { "a - after a POSIX class", "^[[:digit:]-z]+$", "-" },
        { "a - before a POSIX class", "^[a-[:digit:]]+$", "-" },
        { "a - after a negated POSIX class", "^[[:^alpha:]-c]$", "b" },
        { "a - after \\p", "^[\\p{Lu}-c]+$", "-" },
        { "a range of escapes", "^[\\x61-c]+$", "abc" },
        { "{,n} for {0,n}", "^x{,2}$", "" },
        { "{,n} takes no text", "^x{,2}$", "x{,2}" },
        { "blanks inside braces", "^x{ 2 }$", "xx" },
        { "a blank after a comma", "^x{2, 3}$", "xxx" },
        { "a tab inside braces", "^x{\t2}$", "xx" },
        { "{ ,n}", "^x{ ,1}$", "" },
        { "lazy {,n}", "^x{,2}?$", "x" },
        { "possessive {,n}", "^x{,2}+x$", "xx" },
        { "{,} is text", "^a{,}$", "a{,}" },
        { "{ , } is text", "^a{ , }$", "a{ , }" },
        { "braces first are text", "{2}", "{2}" },
        { "braces first in a group are text", "^(?:{2})$", "{2}" },
        { "braces after | are text", "a|{,2}", "{,2}" },
        { "braces after (?i) are text", "^a(?i){2}$", "a{2}" },
        { "braces after a comment repeat what is before it", "^a(?#c){2}$", "aa" },
        { "braces under /x", "(?x)^a{ 2 }$", "aa" },
        { "\\x{} with blanks", "^\\x{ 41 }$", "A" },
        { "\\o{} with blanks", "^\\o{ 101 }$", "A" },
        { "\\g{} with blanks", "^(a)\\g{ -1 }$", "aa" },
        { "\\k{} with blanks", "^(?<n>a)\\k{ n }$", "aa" },
        { "\\N{U+...}", "^\\N{U+41}$", "A" },
        { "\\N{U+...} in a class", "^[\\N{U+41}b]+$", "Ab" },
        { "a quantifier on ^", "^*a", "ba" },
        { "a quantifier on $", "a$+", "a" },
        { "a quantifier on \\b", "a\\b?b", "ab" },
        { "a quantifier on \\B", "^a\\B{2}", "a" },
        { "a quantifier on \\A", "\\A{2}a", "a" },
        { "a quantifier on \\z", "a\\z*b", "ab" },
        { "a quantifier of none on \\b", "^a\\b{0}b", "ab" },
        { "a possessive quantifier on ^", "^*+a", "ba" },
        // What our earlier matchers answered otherwise than Perl.
        { "a capture in a failed atomic group", "(?>(a))b|\\1", "a" },
        { "a capture in a failed lookahead", "^(?:(?=(a))b)?\\1", "a" },
        { "a capture in a failed possessive repeat", "^(?:(a)++b)?\\1", "a" },
        { "a repeat that never matches", "^a{2,1}$", "" },
        { "a repeat that never matches, or another alternative", "a{2,1}|b", "b" },
        { "a group repeated no times", "(?:a|\\A){0}b", "xb" },
        { "a group repeated no times, lazily", "^(a)(?:x|y){0}?b$", "ab" },
        { "a group repeated no times, then its backreference", "^(a){0}\\1?b$", "b" },
        { ". repeated before \\R", ".*\\R", "a\rb" },
        { "a repeat before an optional possessive group", "\\W+(?:a)?+\\N", "\r\r " },
        { "a backreference inside its group that may match nothing", "(x|\\1?)\\s", "a\r" },
        { "\\N repeated before \\R", "\\N+\\Rb", "a\r\rb" },
        { "\\R takes CR LF whole", "^\\R$", "\r\n" },
        { "\\R takes CR alone", "^\\R\\n$", "\r\n" },
        { "an empty lookahead", "(?=)", "a" },
        { "a condition on a name that no group has", "(?(<nope>)a|b)", "b" },
        { "a condition on a quoted name that no group has", "(?('nope')a|b)", "b" },
        { "words only on a title that ends in !", "^(\\w+\\s?)+$", "Welcome to my homepage!" },
        { "words only on a title that ends in .", "^(\\w+\\s?)+$", "Gardening tips for beginners." },
        { "words and hyphens on a longer title", "^([\\w-]+\\s?)*$", "Links to the best pages about gardening now!" },
        // Where backtracking takes too long and the other matcher answers.
        { "repeats of a repeat", "^(a+)+$", std::string(25, 'a') + "b" },
        { "alternatives that overlap", "^(a|aa)+$", std::string(40, 'a') + "b" },
        { "alternatives that overlap, all taken", "^(a|aa)+$", std::string(40, 'a') },
        { "two repeats in a repeat", "(x+x+)+y", std::string(30, 'x') },
        { "words in a lookahead", "^(?=(\\w+\\s?)*$).", Repeated("word ", 30) + "!" },
        { "a backreference inside its group", "^(a\\1?){4}$", "aaaaaaaaaa" },
        { "a backreference to a group a repeat may skip", "^(?:x(a)?)+\\1$", "xaxa", EVerdict::Match },
        { "a repeat of a group an assertion lets match nothing", "^(?:(?=a)|a){2}$", "a" },
        { "a backreference before its group", "^(?:\\k<n>b|(?<n>a))+$", "aab" },
        { "an empty atomic group", "^(?>)a", "a" },
        { "a condition on recursion", "^(?(R)a|b)$", "b" },
        { "a lookbehind of alternatives of two lengths", "(?<=a|bc)d", "bcd" },
        { "\\p", "^\\p{L}$", "A" },
        { "\\p in a class", "^[\\p{Nd}a]+$", "1a" },
        { "(*FAIL) first", "(*FAIL)|a", "a" },
        { "a lookahead repeated without bound", "^(?=a)*b", "b" },
        // Where PerlPattern.h says the verdict differs.
        { "a capture set in a round a later round skips", "^(?:(a)|b)+\\1$", "aba" },
        { "a capture in a round of an outer repeat", "^(a(b)?)+\\2$", "abab", EVerdict::Match },
        { "a condition inside its group, in a later round", "((?(1)a|b)\\N){2}", "baa\r", EVerdict::Match },
        { "a capture in a negative lookahead's failed try", "(?!(a)b)a\\1", "aa", EVerdict::NoMatch },
        { "a capture in a negative lookahead's failed try, then a condition", "(?!(a)\\Z)a(?(1)x|y)", "ax",
            EVerdict::NoMatch },
        { "a capture in a failed alternative of a repeated atomic group", "(?>(\\v)\\N+?|a*+)+\\1", "\r_\n\n",
            EVerdict::NoMatch },
        { "a capture in a possessive repeat of a group that may match nothing", " .{,2}($| )*+(?(1)a|b)", " _a 1",
            EVerdict::NoMatch },
        { "a lookahead first that may match nothing, before a class", "(?=\\d{0})\\w", "a", EVerdict::Match },
        { "a lookahead after ^ that may match nothing, before a class", "^(?=\\s*)\\S+$", "b", EVerdict::Match },
        { "\\R under a lazy quantifier on CR LF", "^\\R??b", "\r\nb", EVerdict::Match },
        { "\\R under a quantifier, backtracking into CR LF", "\\R?\\A", "\r\n", EVerdict::Match },
        { "a possessive quantifier on ^", "^++a", "ba", EVerdict::NoMatch },
        { "a repeat that never matches, in a repeated group", "(?:[ab]{2,1}){2}\\n", "\n_", EVerdict::NoMatch },
        { "\\K repeated without bound after an option", "(?i)\\K+a", "a", EVerdict::Refused },
        { "a condition on a group no pattern has", "^(?(1)a|b)$", "b", EVerdict::Refused },
        { "a condition on a later group", "^(?(2)a|b)(c)$", "bc", EVerdict::Refused },
        { "a condition on recursion into a group", "^(?(R1)a|b)$", "b", EVerdict::Refused },
        { "a lookbehind of varying length", "(?<=ab?)c", "ac", EVerdict::Refused },
        { "\\b{wb}", "a\\b{wb}", "a", EVerdict::Refused },
        { "\\N{name}", "^\\N{LATIN SMALL LETTER A}$", "a", EVerdict::Refused },
        { "a code point above 255", "^a|\\x{100}", "a", EVerdict::Refused },
        { "an octal code point above 255", "^a|\\400", "a", EVerdict::Refused },
        { "(?a)", "(?a)^\\w$", "a", EVerdict::Refused },
        { "(?aa)", "(?aa)^\\w$", "a", EVerdict::Refused },
        { "(?u)", "(?u)^\\w$", "a", EVerdict::Refused },
        { "(?d)", "(?d)^\\w$", "a", EVerdict::Refused },
        { "(?l)", "(?l)^\\w$", "a", EVerdict::Refused },
        { "(?p)", "(?p)^a$", "a", EVerdict::Refused },
        { "an unknown POSIX name is text to Perl", "^[[:a:]]$", "a", EVerdict::Refused },
        { "branch reset with two names", "^(?|(?<a>x)|(?<b>y))$", "x", EVerdict::Refused },
        { "\\p makes Perl read \\w by Unicode", "^\\p{L}\\w$", "a\xE9", EVerdict::NoMatch },
        { "\\p makes Perl fold by Unicode", "(?i)^\\p{L}\\xE9$", "a\xC9", EVerdict::NoMatch },
        { "more than 250 nested groups", deepNesting, "a", EVerdict::Refused },
        { "a pattern that compiles to more than 64 KiB", manyWords, "word7999", EVerdict::Refused },
        { "a name longer than 32 bytes", "^(?<" + std::string(33, 'n') + ">a)$", "a", EVerdict::Refused },
    };
    ExpectPerlsVerdicts(rows);
}

// Small patterns over a few bytes, made the same way on every run and every
// machine (mt19937 is the same everywhere; the picks are its numbers modulo
// the choices), with values over the same bytes.
class TPatternGenerator {
public:
    explicit TPatternGenerator(uint32_t seed)
        : Random_(seed)
    {
    }

    // None starts with a lookahead, even inside groups or after ^ or \K:
    // Perl 5.36 misjudges such patterns where the lookahead may match
    // nothing (PerlPattern.h).
    std::string Pattern()
    {
        for (;;) {
            Groups_ = 0;
            std::string pattern = Alternation(3);
            std::string_view start = pattern;
            for (bool opened = true; opened;) {
                opened = false;
                for (std::string_view opener : { "^", "\\K", "(?:", "(?>", "(?|", "(" }) {
                    if (!start.starts_with("(?=") && start.starts_with(opener)) {
                        start.remove_prefix(opener.size());
                        opened = true;
                    }
                }
            }
            if (!start.starts_with("(?="))
                return pattern;
        }
    }

    std::string Value()
    {
        static const char bytes[] = "ab-_ 1\n\r";
        std::string value;
        for (size_t length = Pick(7); length > 0; --length)
            value += bytes[Pick(sizeof bytes - 1)];
        return value;
    }

private:
    std::mt19937 Random_;
    // The groups a backreference or a condition may name: those closed
    // before it, but none inside a branch reset, whose alternatives share
    // their numbers, and none inside a negative lookahead, which Perl may
    // leave set (PerlPattern.h).
    int Groups_ = 0;
    int Hidden_ = 0;

    size_t Pick(size_t choices) { return Random_() % choices; }

    std::string Alternation(int depth)
    {
        std::string pattern = Sequence(depth);
        if (Pick(4) == 0)
            pattern += "|" + Sequence(depth);
        return pattern;
    }

    std::string Sequence(int depth)
    {
        std::string sequence;
        for (size_t pieces = 1 + Pick(3); pieces > 0; --pieces)
            sequence += Piece(depth);
        return sequence;
    }

    // No quantifier on an assertion, \K or \R, and no {n,m} with n > m:
    // Perl 5.36 answers some of them otherwise than it means to, which
    // PerlPattern.h lists and the table above holds.
    std::string Piece(int depth)
    {
        static const char* const quantifiers[] = { "*", "+", "?", "*?", "+?", "??", "*+", "++", "?+", "{2}", "{1,2}",
            "{,2}", "{2,}", "{ 1 , 2 }", "{0}" };
        static const std::set<std::string_view> unrepeated
            = { "^", "$", "\\b", "\\B", "\\A", "\\z", "\\Z", "\\K", "\\R" };
        std::string atom = Atom(depth);
        if (Pick(3) == 0 && !unrepeated.contains(atom))
            atom += quantifiers[Pick(std::size(quantifiers))];
        return atom;
    }

    std::string Atom(int depth)
    {
        static const char* const bytes[] = { "a", "b", "a", "b", ".", "\\w", "\\W", "\\s", "\\S", "\\d", "[ab]", "[^a]",
            "[a-c]", "[\\w-]", "\\n", " ", "-", "^", "$", "\\b", "\\B", "\\A", "\\z", "\\Z", "\\R", "\\h", "\\v", "\\N",
            "(?i)", "(?<=a)", "(?<!b)", "\\Q", "\\E", "\\y", "{", "}", "[\\d-a]", "\\x61", "\\x{ 62 }", "[[:alpha:]]",
            "(?=)", "\\K" };
        if (depth > 0 && Pick(4) == 0) {
            static const char* const openers[] = { "(", "(", "(?:", "(?=", "(?!", "(?>", "(?|" };
            const std::string_view opener = openers[Pick(std::size(openers))];
            const bool hidden = opener == "(?|" || opener == "(?!";
            Hidden_ += hidden;
            std::string group = std::string(opener) + Alternation(depth - 1) + ")";
            Hidden_ -= hidden;
            if (opener == "(" && Hidden_ == 0)
                ++Groups_;
            return group;
        }
        if (Groups_ > 0 && Pick(8) == 0) {
            const std::string group = std::to_string(1 + Pick(Groups_));
            return Pick(2) ? "\\" + group : "(?(" + group + ")a|b)";
        }
        return bytes[Pick(std::size(bytes))];
    }
};

// Pairs no one chose: 4,000 of them, each judged by perl and by TPerlPattern.
TEST(PerlPattern, AnswersAsPerlOnGeneratedPatterns)
{
    TPatternGenerator generator(20260104);
    std::vector<TPair> pairs;
    for (int i = 0; i < 1000; ++i) {
        std::string pattern = generator.Pattern();
        for (int j = 0; j < 4; ++j)
            pairs.push_back({ pattern, generator.Value() });
    }
    std::optional<std::vector<EVerdict>> perl = PerlsVerdicts(pairs);
    if (!perl)
        GTEST_SKIP() << "perl is missing: Perl is the oracle of these patterns";
    for (size_t i = 0; i < pairs.size(); ++i) {
        const EVerdict ours = VerdictOf(pairs[i].Pattern, pairs[i].Value);
        if (ours != (*perl)[i]) {
            ADD_FAILURE() << Printable(pairs[i].Pattern) << " on '" << Printable(pairs[i].Value) << "': Perl "
                          << Shown((*perl)[i]) << ", TPerlPattern " << Shown(ours);
        }
    }
}

TLinksDef ReadDef(const std::string& text)
{
    TMemorySource source(text);
    return TLinksDef::Read(source, "links.def");
}

// The directory tries a column's pattern as `$db_valid_types{$col} &&
// !($value =~ /.../)`: a pattern false for Perl is never tried.
TEST(ColumnRules, TriesNoPatternThatIsFalseForPerl)
{
    struct TCase {
        const char* Name;
        const char* Written; // the pattern as links.def writes it
        const char* Refusal; // of the value "x"; "" when taken
    };
    const TCase cases[] = {
        { "the text 0", "'0'", "" },
        { "the number 0", "0", "" },
        { "the empty text", "''", "" },
        { "the text 00, true for Perl", "'00'", "Invalid format" },
        { "the text 0.0, true for Perl", "'0.0'", "Invalid format" },
        { "the text x", "'x'", "" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TLinksDef definition
            = ReadDef(std::string("%db_def = (Code => [0, 'alpha', 10, 10, 0, '', ") + row.Written + "]);\n");
        TColumnRules rules(definition);
        EXPECT_EQ(rules.Refusal(definition.Columns()[0], "x").value_or(""), row.Refusal);
    }
}

}
