#include "conversion/records/RecordNumbers.h"

#include "testkit/MemoryStream.h"

#include <gtest/gtest.h>

namespace {

struct TNumbersCase {
    const char* Name;
    std::string Db;
    int32_t Expected;
};

// NegativeOnly expects -3, so 0 must not take part as a starting maximum. In
// LinesWithoutIntegerSkipped the fields "x", "$20", " 30" and "4 " do not count, which leaves 3.
const TNumbersCase NumbersCases[] = {
    { "EmptyFileHasNone", "", 0 },
    { "LargestNotLast", "5|a\r\n12|b\r\n7|c\r\n", 12 },
    { "NegativeOnly", "-9|a\r\n-3|b\r\n", -3 },
    { "LinesWithoutIntegerSkipped", "x|a\r\n$20|b\r\n 30|c\r\n4 |d\r\n3|e", 3 },
    { "LastLineWithoutBreak", "2|a\r\n40", 40 },
    { "OutOfRangeSkipped", "99999999999|a\r\n6|b\r\n", 6 },
    { "LeadingZeros", "0008|a\r\n", 8 },
    // links.db is data: neither byte ends the file or vanishes there.
    { "CtrlZInAValueIsData", "1|News\x1A|x\r\n2|b\r\n", 2 },
    { "CrIsData", "5|a\r3|b\r\n4\r|c\r\n", 5 },
    { "NumberAfterCtrlZ", "\x1A\r\n9|b\r\n", 9 },
};

TEST(RecordNumbers, LargestDecimalFirstField)
{
    for (const TNumbersCase& row : NumbersCases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(LargestRecordNumber(*std::make_unique<TMemorySource>(row.Db, 3)), row.Expected);
    }
}

TEST(RecordNumbers, FirstFieldIsADecimalIntegerWithin32Bits)
{
    const struct {
        const char* Line;
        // Empty when the field is no number in range. Value decides, not digit count: the long run
        // of zeros before 7 passes, while 2147483648, one above the largest int32_t, does not.
        std::optional<int32_t> Expected;
    } cases[] = {
        { "41|a|b", 41 },
        { "41", 41 },
        { "-0|a", 0 },
        { "2147483647|a", 2147483647 },
        { "-2147483648|a", INT32_MIN },
        { "2147483648|a", std::nullopt },
        { "-2147483649|a", std::nullopt },
        { "000000000000000000007|a", 7 },
        { "99999999999999999999999|a", std::nullopt },
        { "", std::nullopt },
        { "|a", std::nullopt },
        { "-|a", std::nullopt },
        { "+5|a", std::nullopt },
        { "5-|a", std::nullopt },
        { "5 |a", std::nullopt },
        { "5\r", std::nullopt },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Line);
        EXPECT_EQ(RecordNumberOf(row.Line), row.Expected);
    }
}

}
