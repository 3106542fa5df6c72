#include "directory/PerlPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace {

std::string ErrorText(int code)
{
    PCRE2_UCHAR text[256];
    int length = pcre2_get_error_message(code, text, sizeof text);
    return length < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<const char*>(text), length);
}

}

struct TPerlPattern::TCompiled {
    pcre2_code* Code = nullptr;
    ~TCompiled() { pcre2_code_free(Code); }
};

TPerlPattern::TPerlPattern(const std::string& pattern)
    : Compiled_(std::make_unique<TCompiled>())
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Never UTF: a pattern's (*UTF) must not turn bytes into characters.
    Compiled_->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
        PCRE2_NEVER_UTF | PCRE2_NEVER_UCP, &error, &offset, nullptr);
    if (Compiled_->Code == nullptr)
        throw std::invalid_argument(ErrorText(error) + " at byte " + std::to_string(offset));
}

TPerlPattern::~TPerlPattern() = default;
TPerlPattern::TPerlPattern(TPerlPattern&&) noexcept = default;
TPerlPattern& TPerlPattern::operator=(TPerlPattern&&) noexcept = default;

bool TPerlPattern::Matches(std::string_view value) const
{
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(Compiled_->Code, nullptr), &pcre2_match_data_free);
    if (!match)
        throw std::bad_alloc();
    int result = pcre2_match(Compiled_->Code, reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0, 0,
        match.get(), nullptr);
    if (result == PCRE2_ERROR_NOMATCH)
        return false;
    if (result < 0)
        throw std::runtime_error(ErrorText(result));
    return true;
}
