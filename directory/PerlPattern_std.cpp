#include "directory/PerlPattern.h"

#include <regex>
#include <stdexcept>

namespace {

// std::regex recurses once or more per byte it matches: under Wine, a
// grouped pattern overflowed the main thread's stack near 3000 bytes and
// held at 2000.
constexpr size_t LongestValueTried = 1000;

bool IsAsciiAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ECMAScript takes an unknown escape such as \A or \z for its letter and a
// possessive quantifier such as a++ as a repeat, and would match otherwise
// than Perl without a word. These are refused instead.
void RefuseWhatEcmaScriptReadsOtherwise(const std::string& pattern)
{
    constexpr std::string_view SharedEscapes = "dDwWsSbBtnrfxc123456789";
    bool inClass = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            char escaped = pattern[++i];
            if (IsAsciiAlphanumeric(escaped) && SharedEscapes.find(escaped) == std::string_view::npos)
                throw std::invalid_argument(std::string("\\") + escaped + " is not known to the Windows build's matcher");
        } else if (c == '[') {
            inClass = true;
        } else if (c == ']') {
            inClass = false;
        } else if (!inClass && (c == '*' || c == '+' || c == '?' || c == '}') && i + 1 < pattern.size()
            && pattern[i + 1] == '+') {
            throw std::invalid_argument("the possessive " + pattern.substr(i, 2)
                + " is not known to the Windows build's matcher");
        }
    }
}

}

struct TPerlPattern::TCompiled {
    std::regex Expression;
};

TPerlPattern::TPerlPattern(const std::string& pattern)
{
    RefuseWhatEcmaScriptReadsOtherwise(pattern);
    try {
        Compiled_ = std::make_unique<TCompiled>(TCompiled { std::regex(pattern, std::regex::ECMAScript) });
    } catch (const std::regex_error& error) {
        throw std::invalid_argument(error.what());
    }
}

TPerlPattern::~TPerlPattern() = default;
TPerlPattern::TPerlPattern(TPerlPattern&&) noexcept = default;
TPerlPattern& TPerlPattern::operator=(TPerlPattern&&) noexcept = default;

bool TPerlPattern::Matches(std::string_view value) const
{
    if (value.size() > LongestValueTried)
        throw std::runtime_error("the Windows build tries patterns on values of up to "
            + std::to_string(LongestValueTried) + " bytes only");
    try {
        return std::regex_search(value.begin(), value.end(), Compiled_->Expression);
    } catch (const std::regex_error& error) {
        throw std::runtime_error(error.what());
    }
}
