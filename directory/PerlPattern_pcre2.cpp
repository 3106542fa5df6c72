#include "directory/PerlPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

// A value that reaches the match limit costs 0.45 to 0.7 ms on the two-core
// machine measured (a step about 11 ns; at PCRE2's own limit of 10 million
// steps, 100 to 130 ms); one that reaches the depth limit, 0.1 ms, its
// backtracking frames near 2 MB for a pattern of a few groups. Patterns that
// read a value once or twice (^(\w+\s?)*$ or ^(a|b|c)*$ on 500 bytes,
// .+@.+\..+ on an address of 75) need no more than 2000 steps and 1000
// levels, two levels a byte at most; only patterns that try the same bytes
// over and over reach the limits, which Perl, remembering such tries,
// answers at once.
constexpr uint32_t MatchLimit = 50000;
constexpr uint32_t DepthLimit = 10000;

std::string ErrorText(int code)
{
    PCRE2_UCHAR text[256];
    int length = pcre2_get_error_message(code, text, sizeof text);
    return length < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<const char*>(text), length);
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The letters whose escape Perl's regular expressions do not know, and so
// take for the letter itself ("Unrecognized escape \Q passed through"). \Q
// \E \U \L \u \l \F act only in Perl's quoted texts, where the directory's
// /$pattern/ never sees them: the value of $pattern reaches the engine as it
// is. PCRE2 refuses most of these or, for \Q and \E, quotes.
bool PerlTakesEscapeForLetter(char letter, bool inClass)
{
    constexpr std::string_view Anywhere = "ijlmquyEFIJLMOQTUY";
    constexpr std::string_view InClassOnly = "gkzABCGKRXZ";
    return Anywhere.find(letter) != std::string_view::npos
        || (inClass && InClassOnly.find(letter) != std::string_view::npos);
}

bool TakesBraces(char escaped)
{
    return std::string_view("xoNpPbBgk").find(escaped) != std::string_view::npos;
}

bool IsQuantifierBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Perl 5.34 and later read {,n} as {0,n} and allow blanks inside the braces
// of a quantifier ({ 2 }, {2, 3}); PCRE2 10.42 takes both for literal text.
// The quantifier in PCRE2's form, {n}, {n,} or {n,m}; none when the braces
// at `start` are no quantifier to Perl either. Where nothing stands before
// them to repeat (first in the pattern, a group or an alternative), Perl
// takes them for text, as PCRE2 does unchanged.
std::optional<std::string> QuantifierAt(const std::string& pattern, size_t start, size_t& end)
{
    size_t i = start + 1;
    auto skipBlanks = [&] {
        while (i < pattern.size() && IsQuantifierBlank(pattern[i]))
            ++i;
    };
    auto digits = [&] {
        size_t first = i;
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
            ++i;
        return pattern.substr(first, i - first);
    };
    skipBlanks();
    std::string least = digits();
    skipBlanks();
    bool hasComma = i < pattern.size() && pattern[i] == ',';
    std::string most;
    if (hasComma) {
        ++i;
        skipBlanks();
        most = digits();
        skipBlanks();
    }
    if (i >= pattern.size() || pattern[i] != '}' || (least.empty() && most.empty()))
        return std::nullopt;
    end = i + 1;
    if (!hasComma)
        return "{" + least + "}";
    return "{" + (least.empty() ? std::string("0") : least) + "," + most + "}";
}

// The end of a POSIX class such as [:alpha:] inside a bracketed class, just
// after its closing ":]"; `start` when there is none.
size_t PosixClassEnd(const std::string& pattern, size_t start)
{
    if (start + 1 >= pattern.size() || std::string_view(":.=").find(pattern[start + 1]) == std::string_view::npos)
        return start;
    size_t close = pattern.find(std::string { pattern[start + 1], ']' }, start + 2);
    return close == std::string::npos ? start : close + 2;
}

// The pattern as PCRE2 must read it to match as Perl reads it; the rest of
// their syntax agrees.
class TPcreSyntax {
public:
    explicit TPcreSyntax(const std::string& pattern)
        : Pattern_(pattern)
    {
    }

    std::string Converted()
    {
        for (Position_ = 0; Position_ < Pattern_.size(); ++Position_) {
            char c = Pattern_[Position_];
            if (!InClass_ && c != '{' && !StartsComment())
                Follows_ = c != '(' && c != '|';
            if (c == '\\' && Position_ + 1 < Pattern_.size())
                ConvertEscape();
            else if (InClass_)
                CopyInClass();
            else if (c == '[')
                OpenClass();
            else if (StartsComment())
                CopyThrough(Pattern_.find(')', Position_));
            else if (c == '{')
                ConvertBrace();
            else
                Converted_ += c;
        }
        return std::move(Converted_);
    }

private:
    bool StartsComment() const { return Pattern_.compare(Position_, 3, "(?#") == 0; }

    // Up to and including `last`, or to the end when there is none.
    void CopyThrough(size_t last)
    {
        size_t end = last == std::string::npos ? Pattern_.size() : last + 1;
        Converted_.append(Pattern_, Position_, end - Position_);
        Position_ = end - 1;
    }

    void ConvertEscape()
    {
        char escaped = Pattern_[++Position_];
        if (IsLetter(escaped) && PerlTakesEscapeForLetter(escaped, InClass_)) {
            Converted_ += escaped;
            return;
        }
        Converted_ += '\\';
        Converted_ += escaped;
        bool braced = Position_ + 1 < Pattern_.size() && Pattern_[Position_ + 1] == '{';
        // The braces of \x{41}, \p{L}, \N{U+41}, \g{1} ... are its own.
        if (TakesBraces(escaped) && braced && Pattern_.find('}', Position_) != std::string::npos) {
            ++Position_;
            CopyThrough(Pattern_.find('}', Position_));
        }
        // \c takes the next byte, whatever it is, as a control character's name.
        if (escaped == 'c' && Position_ + 1 < Pattern_.size())
            Converted_ += Pattern_[++Position_];
    }

    void CopyInClass()
    {
        size_t posixEnd = Pattern_[Position_] == '[' ? PosixClassEnd(Pattern_, Position_) : Position_;
        if (posixEnd != Position_) {
            CopyThrough(posixEnd - 1);
            return;
        }
        InClass_ = Pattern_[Position_] != ']';
        Converted_ += Pattern_[Position_];
    }

    // A ] first in the class, or first after its ^, is one of its members.
    void OpenClass()
    {
        size_t first = Position_ + 1 < Pattern_.size() && Pattern_[Position_ + 1] == '^' ? Position_ + 2 : Position_ + 1;
        CopyThrough(first < Pattern_.size() && Pattern_[first] == ']' ? first : first - 1);
        InClass_ = true;
    }

    void ConvertBrace()
    {
        size_t end = 0;
        if (Follows_) {
            if (std::optional<std::string> quantifier = QuantifierAt(Pattern_, Position_, end)) {
                Converted_ += *quantifier;
                Position_ = end - 1;
                return;
            }
        }
        // Perl refuses a { that is no quantifier right after a backslash and
        // a letter ("Unescaped left brace in regex is illegal here"), judging
        // by the bytes alone; PCRE2 would take it for text.
        if (Position_ >= 2 && IsLetter(Pattern_[Position_ - 1]) && Pattern_[Position_ - 2] == '\\')
            throw std::invalid_argument(std::string("the { after \\") + Pattern_[Position_ - 1]
                + " is no quantifier, and Perl takes no { there for text: write \\{");
        Follows_ = true;
        Converted_ += '{';
    }

    const std::string& Pattern_;
    size_t Position_ = 0;
    std::string Converted_;
    bool InClass_ = false;
    // Whether something stands before that a quantifier repeats.
    bool Follows_ = false;
};

}

struct TPerlPattern::TCompiled {
    std::string Pattern;
    pcre2_code* Code = nullptr;
    pcre2_match_context* Context = nullptr;
    // Kept from value to value, so a pattern tries one value at a time.
    pcre2_match_data* Match = nullptr;
    ~TCompiled()
    {
        pcre2_match_data_free(Match);
        pcre2_match_context_free(Context);
        pcre2_code_free(Code);
    }
};

TPerlPattern::TPerlPattern(const std::string& pattern)
    : Compiled_(std::make_unique<TCompiled>())
{
    Compiled_->Pattern = pattern;
    std::string converted = TPcreSyntax(pattern).Converted();
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Never UTF: a pattern's (*UTF) must not turn bytes into characters.
    // Perl no longer knows \C, where PCRE2 would match any one byte.
    Compiled_->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(converted.data()), converted.size(),
        PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C, &error, &offset, nullptr);
    if (Compiled_->Code == nullptr)
        throw std::invalid_argument(ErrorText(error) + " at byte " + std::to_string(offset)
            + (converted == pattern ? "" : " of " + converted + ", as PCRE2 reads it"));
    Compiled_->Context = pcre2_match_context_create(nullptr);
    Compiled_->Match = pcre2_match_data_create_from_pattern(Compiled_->Code, nullptr);
    if (Compiled_->Context == nullptr || Compiled_->Match == nullptr)
        throw std::bad_alloc();
    pcre2_set_match_limit(Compiled_->Context, MatchLimit);
    pcre2_set_depth_limit(Compiled_->Context, DepthLimit);
}

TPerlPattern::~TPerlPattern() = default;
TPerlPattern::TPerlPattern(TPerlPattern&&) noexcept = default;
TPerlPattern& TPerlPattern::operator=(TPerlPattern&&) noexcept = default;

bool TPerlPattern::Matches(std::string_view value) const
{
    int result = pcre2_match(Compiled_->Code, reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0, 0,
        Compiled_->Match, Compiled_->Context);
    if (result >= 0)
        return true;
    std::string givenUp = "the pattern '" + Compiled_->Pattern + "' gave up on this value: ";
    switch (result) {
    case PCRE2_ERROR_NOMATCH:
        return false;
    case PCRE2_ERROR_MATCHLIMIT:
        throw std::runtime_error(givenUp + "it backtracks past " + std::to_string(MatchLimit) + " steps");
    case PCRE2_ERROR_DEPTHLIMIT:
        throw std::runtime_error(givenUp + "it nests its backtracking past " + std::to_string(DepthLimit) + " levels");
    case PCRE2_ERROR_NOMEMORY:
        throw std::bad_alloc();
    default:
        throw std::runtime_error(givenUp + ErrorText(result));
    }
}
