// ParseStartNumber against a plain parse written here from the rules of the
// field: both must agree on every text, on the value or on the failure. The
// reference reads the digits into 64 bits that stop growing far beyond any
// 32-bit number and checks the range once, at the end.

#include "conversion/base/Conversion.h"
#include "conversion/run/StartNumber.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

enum class TNotation { Decimal, Hexadecimal };

// The number's text taken apart: the notation, the sign and its digits,
// none of them checked yet.
struct TNumberText {
    TNotation Notation;
    bool Negative;
    std::string_view Digits;
};

TNumberText SplitNumber(std::string_view text)
{
    while (text.starts_with(' '))
        text.remove_prefix(1);
    for (std::string_view prefix : { "0x", "0X", "$", "x", "X" }) {
        if (text.starts_with(prefix))
            return { TNotation::Hexadecimal, false, text.substr(prefix.size()) };
    }
    bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    return { TNotation::Decimal, negative, text };
}

std::optional<int> ReadDigit(char c, int base)
{
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    size_t at = lower.substr(0, base).find(c);
    if (at == std::string_view::npos)
        at = upper.substr(0, base).find(c);
    if (at == std::string_view::npos)
        return std::nullopt;
    return static_cast<int>(at);
}

// The digits' value, or nothing when there are none or one is no digit. A
// value past `Saturated` stays there: every 32-bit check still fails on it,
// and 64 bits hold Saturated * 16 + 15.
std::optional<uint64_t> ReadMagnitude(std::string_view digits, int base)
{
    constexpr uint64_t Saturated = uint64_t { 1 } << 40;
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        std::optional<int> digit = ReadDigit(c, base);
        if (!digit)
            return std::nullopt;
        value = std::min<uint64_t>(value * base + *digit, Saturated);
    }
    return value;
}

std::optional<int32_t> ReferenceParse(std::string_view text)
{
    TNumberText number = SplitNumber(text);
    int base = number.Notation == TNotation::Hexadecimal ? 16 : 10;
    std::optional<uint64_t> magnitude = ReadMagnitude(number.Digits, base);
    if (!magnitude)
        return std::nullopt;

    int64_t value = 0;
    if (number.Notation == TNotation::Hexadecimal) {
        // 32 bits at most, read as two's complement.
        constexpr uint64_t Bits = uint64_t { 1 } << 32;
        if (*magnitude >= Bits)
            return std::nullopt;
        value = static_cast<int64_t>(*magnitude);
        if (value > std::numeric_limits<int32_t>::max())
            value -= static_cast<int64_t>(Bits);
    } else {
        value = number.Negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
    }
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<int32_t> expected = ReferenceParse(text);
    try {
        int32_t number = ParseStartNumber(text);
        FUZZ_CHECK(expected.has_value());
        FUZZ_CHECK(number == *expected);
    } catch (const ELinkConversionError& failure) {
        FUZZ_CHECK(!expected.has_value());
        FUZZ_CHECK(failure.Kind() == TFailureKind::InvalidStartNumber);
    }
    return 0;
}
