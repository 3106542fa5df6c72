#include "directory/PerlNumber.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string PerlPrinted(double value)
{
    if (value == 0)
        return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

TPerlNumber FloatingNumber(double value)
{
    TPerlNumber number;
    number.Value = value;
    number.IsWhole = value == std::floor(value) && std::fabs(value) < 9.2e18;
    number.Whole = number.IsWhole ? static_cast<int64_t>(value) : 0;
    number.Text = PerlPrinted(value);
    return number;
}

// 16, 8 or 2 for 0x, 0o, 0b or a leading 0, with where its digits start;
// 10 otherwise.
int BaseOf(const std::string& digits, size_t& start)
{
    start = 0;
    if (digits.size() < 2 || digits[0] != '0')
        return 10;
    start = 2;
    switch (digits[1]) {
    case 'x':
    case 'X':
        return 16;
    case 'b':
    case 'B':
        return 2;
    case 'o':
    case 'O':
        return 8;
    }
    start = 1;
    return 8;
}

}

std::optional<TPerlNumber> ReadPerlNumber(std::string_view written)
{
    std::string digits;
    for (char c : written)
        if (c != '_')
            digits += c;
    if (digits.find_first_of(".eE") != std::string::npos && !digits.starts_with("0x") && !digits.starts_with("0X")) {
        char* end = nullptr;
        double value = std::strtod(digits.c_str(), &end);
        if (end != digits.c_str() + digits.size())
            return std::nullopt;
        return FloatingNumber(value);
    }
    size_t start = 0;
    int base = BaseOf(digits, start);
    uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data() + start, end, value, base);
    if (start == digits.size() || stop != end)
        return std::nullopt;
    // Beyond 64 bits Perl keeps a decimal number as a floating one.
    if (error == std::errc::result_out_of_range)
        return base == 10 ? std::optional(FloatingNumber(std::strtod(digits.c_str(), nullptr))) : std::nullopt;
    TPerlNumber number;
    number.Value = static_cast<double>(value);
    number.IsWhole = value <= static_cast<uint64_t>(INT64_MAX);
    number.Whole = static_cast<int64_t>(value);
    number.Text = std::to_string(value);
    return number;
}

TPerlNumber PerlNumberOfDigits(std::string_view digits)
{
    return FloatingNumber(std::strtod(std::string(digits).c_str(), nullptr));
}
