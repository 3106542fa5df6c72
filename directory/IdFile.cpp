#include "directory/IdFile.h"

#include "directory/SiteError.h"

#include <algorithm>
#include <charconv>

namespace {

std::string_view WithoutLineBreaks(std::string_view text)
{
    while (text.ends_with('\n') || text.ends_with('\r'))
        text.remove_suffix(1);
    return text;
}

}

std::optional<int64_t> ParseIdFileText(std::string_view text, const std::string& path)
{
    std::string_view number = WithoutLineBreaks(text);
    if (number.empty())
        return std::nullopt;
    int64_t value = 0;
    bool digitsOnly = std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (!digitsOnly || error != std::errc() || stop != number.data() + number.size()) {
        std::string shown(number.substr(0, 40));
        throw ESiteFileError(path + ": holds no id number: \"" + shown + (number.size() > 40 ? "..." : "") + "\"");
    }
    return value;
}

std::string IdFileTextOver(std::string_view old, int64_t value)
{
    std::string digits = std::to_string(value);
    size_t oldDigits = WithoutLineBreaks(old).size();
    if (digits.size() < oldDigits)
        digits.insert(0, oldDigits - digits.size(), '0');
    return digits;
}

void RefuseLongIdFileText(std::string_view text, const std::string& path)
{
    if (text.size() > LongestIdFileText)
        throw ESiteFileError(path + ": holds no id number: more than " + std::to_string(LongestIdFileText) + " bytes");
}

std::optional<int64_t> TIdFile::Read() const
{
    return ParseIdFileText(Text(), Path());
}

int64_t TIdFile::Raise(int64_t lastId)
{
    std::string old = Text();
    std::optional<int64_t> held = ParseIdFileText(old, Path());
    if (held && *held >= lastId)
        return *held;
    WriteFromStart(IdFileTextOver(old, lastId));
    return lastId;
}
