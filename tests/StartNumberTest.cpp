#include "conversion/run/StartNumber.h"

#include "conversion/base/Conversion.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::literals;

struct TStartNumberCase {
    const char* Name;
    std::string_view Text;
    std::optional<int32_t> Expected; // empty: the text is no integer
};

// Decimal rows stop at the signed 32-bit limits, while hex rows are taken as a bit pattern, so
// $FFFFFFFF is -1. The zero-byte row needs its sv suffix: made from a plain literal, the view
// would end at the zero and hold just 41, which is valid.
const TStartNumberCase StartNumberCases[] = {
    { "PlainDecimal", "41", 41 },
    { "LeadingSpacesSkipped", "   41", 41 },
    { "LeadingZeros", "0041", 41 },
    { "Zero", "0", 0 },
    { "PlusSign", "+5", 5 },
    { "MinusSign", "-5", -5 },
    { "Largest", "2147483647", 2147483647 },
    { "OneAboveLargestFails", "2147483648", std::nullopt },
    { "Least", "-2147483648", INT32_MIN },
    { "OneBelowLeastFails", "-2147483649", std::nullopt },
    { "TenDigitsOverflowEarly", "9999999999", std::nullopt },
    { "DollarHex", "$29", 41 },
    { "LowerXHex", "x29", 41 },
    { "UpperXHex", "X29", 41 },
    { "ZeroLowerXHex", "0x29", 41 },
    { "ZeroUpperXHex", "0X29", 41 },
    { "HexMixedCaseDigits", "$aBcD", 0xABCD },
    { "HexAllOnesIsMinusOne", "$FFFFFFFF", -1 },
    { "HexTopBitIsLeast", "$80000000", INT32_MIN },
    { "HexLeadingZerosDoNotCount", "$000000001", 1 },
    { "HexNineDigitsFail", "$100000000", std::nullopt },
    { "HexAfterSpaces", "  $10", 16 },
    { "MinusBeforePrefixFails", "-$29", std::nullopt },
    { "PlusBeforePrefixFails", "+0x29", std::nullopt },
    { "PrefixWithoutDigitsFails", "0x", std::nullopt },
    { "DollarAloneFails", "$", std::nullopt },
    { "HexDigitInDecimalFails", "4A", std::nullopt },
    { "EmptyFails", "", std::nullopt },
    { "SpacesAloneFail", "   ", std::nullopt },
    { "SignAloneFails", "-", std::nullopt },
    { "TrailingSpaceFails", "41 ", std::nullopt },
    { "LeadingTabFails", "\t41", std::nullopt },
    { "BlankAfterSignFails", "- 5", std::nullopt },
    { "LetterAmongDigitsFails", "4x1", std::nullopt },
    { "GroupingMarkFails", "1,000", std::nullopt },
    { "FullWidthDigitsFail", "\xEF\xBC\x94\xEF\xBC\x91", std::nullopt },
    { "ZeroByteFails", "41\0"sv, std::nullopt },
};

TEST(StartNumber, ParsesEveryFormAndRejectsEverythingElse)
{
    for (const TStartNumberCase& row : StartNumberCases) {
        SCOPED_TRACE(row.Name);
        // Asks whether a value is present, not whether it is nonzero, so the row expecting 0 is
        // compared too.
        if (row.Expected) {
            EXPECT_EQ(ParseStartNumber(row.Text), *row.Expected);
            continue;
        }
        try {
            ParseStartNumber(row.Text);
            ADD_FAILURE() << "accepted";
        } catch (const ELinkConversionError& failure) {
            EXPECT_EQ(failure.Kind(), TFailureKind::InvalidStartNumber);
        }
    }
}

}
