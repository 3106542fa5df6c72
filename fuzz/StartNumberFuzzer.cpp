// ParseStartNumber against a plain parse written here from the rules of the
// field: both must agree on every text, on the value or on the failure.

#include "conversion/Conversion.h"
#include "fuzz/FuzzCheck.h"
#include "conversion/StartNumber.h"

#include <optional>
#include <string_view>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<int32_t> ReferenceParse(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string_view rest = text.substr(i);
    size_t prefix = 0;
    if (rest.substr(0, 2) == "0x" || rest.substr(0, 2) == "0X")
        prefix = 2;
    else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X'))
        prefix = 1;
    if (prefix > 0) {
        std::string_view digits = rest.substr(prefix);
        if (digits.empty())
            return std::nullopt;
        int64_t value = 0;
        for (char c : digits) {
            if (HexDigit(c) < 0 || value > 0x0FFFFFFF)
                return std::nullopt;
            value = value * 16 + HexDigit(c);
        }
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    bool negative = false;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9' || value > 214748364)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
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
