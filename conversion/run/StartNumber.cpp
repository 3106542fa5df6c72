#include "conversion/run/StartNumber.h"

#include "conversion/base/Conversion.h"

#include <algorithm>
#include <optional>

namespace {

std::optional<int> DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    if (value < 0 || value >= base)
        return std::nullopt;
    return value;
}

// The digits, all of them and at least one, as an unsigned value, or nothing
// once the value before a digit exceeds `limit`.
std::optional<uint32_t> ParseDigits(std::string_view digits, int base, uint32_t limit)
{
    if (digits.empty())
        return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        std::optional<int> digit = DigitValue(c, base);
        if (!digit || value > limit)
            return std::nullopt;
        value = value * base + *digit;
    }
    return value;
}

size_t HexadecimalPrefixLength(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        return 2;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        return 1;
    return 0;
}

std::optional<int32_t> ParseNumber(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));

    if (size_t prefix = HexadecimalPrefixLength(text)) {
        std::optional<uint32_t> bits = ParseDigits(text.substr(prefix), 16, 0x0FFFFFFF);
        if (!bits)
            return std::nullopt;
        return static_cast<int32_t>(*bits);
    }

    bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    std::optional<uint32_t> magnitude = ParseDigits(text, 10, 214748364);
    if (!magnitude)
        return std::nullopt;
    if (negative && *magnitude <= 2147483648u)
        return static_cast<int32_t>(0u - *magnitude);
    if (!negative && *magnitude <= 2147483647u)
        return static_cast<int32_t>(*magnitude);
    return std::nullopt;
}

}

int32_t ParseStartNumber(std::string_view text)
{
    if (std::optional<int32_t> number = ParseNumber(text))
        return *number;
    throw ELinkConversionError(TFailureKind::InvalidStartNumber, std::string(text));
}
