#include "conversion/bookmarks/BookmarkDate.h"

namespace {

constexpr int64_t LargestSeconds = 9'999'999'999;
constexpr int64_t LargestMilliseconds = 9'999'999'999'999;
constexpr int64_t LargestMicroseconds = 9'999'999'999'999'999;

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}

std::optional<int64_t> SecondsSince1970(std::string_view written)
{
    std::string_view digits = Trimmed(written);
    if (digits.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > LargestMicroseconds)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    if (value <= LargestSeconds)
        return value;
    if (value <= LargestMilliseconds)
        return value / 1000;
    return value / 1000000;
}
