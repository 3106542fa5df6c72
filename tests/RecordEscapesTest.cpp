#include "conversion/records/RecordEscapes.h"

#include "conversion/scan/ScanKernel.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::literals;

std::string Escaped(std::string_view value)
{
    std::string escaped;
    AppendEscaped(escaped, value);
    return escaped;
}

std::string WithoutCarriageReturns(std::string value)
{
    std::erase(value, '\r');
    return value;
}

struct TEscapeCase {
    const char* Name;
    std::string Value;
    std::string Escaped;
    std::string ReadBack;
};

const TEscapeCase EscapeCases[] = {
    { "PipeBecomesTwoTildes", "a|b", "a~~b", "a|b" },
    { "LineFeedBecomesTwoBackquotes", "a\nb", "a``b", "a\nb" },
    { "CarriageReturnIsDropped", "a\r\nb\r", "a``b", "a\nb" },
    { "EmptyValue", "", "", "" },
    { "OnlyEscapedBytes", "|\n\r|", "~~``~~", "|\n|" },
    { "LoneTildeAndBackquoteStay", "~a`", "~a`", "~a`" },
    { "EscapeOfItsOwnReadsAsTheByte", "a~~b``c", "a~~b``c", "a|b\nc" },
    { "TildeBeforeAPipeReadsBackTurned", "~|", "~~~", "|~" },
    { "BackquoteBeforeALineFeedReadsBackTurned", "`\n", "```", "\n`" },
    { "TildeAtTheEndStays", "ab~", "ab~", "ab~" },
    // Past the vector kernels' lanes of 16 and 32.
    { "EscapesAcrossLanes", std::string(31, 'x') + "|" + std::string(16, 'y') + "\n~",
        std::string(31, 'x') + "~~" + std::string(16, 'y') + "``~", std::string(31, 'x') + "|" + std::string(16, 'y') + "\n~" },
};

TEST(RecordEscapes, EscapesAndReadsBackAsTheDirectoryDoes)
{
    TEachKernel each;
    for (const TScanKernel* kernel : each.Kernels()) {
        UseScanKernel(*kernel);
        for (const TEscapeCase& row : EscapeCases) {
            SCOPED_TRACE(std::string(row.Name) + ", " + std::string(kernel->Name));
            EXPECT_EQ(Escaped(row.Value), row.Escaped);
            EXPECT_EQ(DecodedAsTheDirectory(row.Escaped), row.ReadBack);
            EXPECT_LE(Escaped(row.Value).size(), EscapedRoom(row.Value));
        }
    }
}

// Every byte value, alone and between others, at either end and inside a
// lane: escaped, it leaves no byte that ends a field or a line, and it reads
// back as it was, a CR as nothing.
TEST(RecordEscapes, EveryByteValueReadsBackAsItWas)
{
    TEachKernel each;
    for (const TScanKernel* kernel : each.Kernels()) {
        UseScanKernel(*kernel);
        for (unsigned byte = 0; byte < 256; ++byte) {
            for (const std::string& around : { ""s, "a"s, std::string(20, 'b') }) {
                const std::string value = around + char(byte) + around;
                SCOPED_TRACE(std::string(kernel->Name) + ", byte " + std::to_string(byte) + " after "
                    + std::to_string(around.size()));
                const std::string escaped = Escaped(value);
                EXPECT_EQ(escaped.find_first_of("|\n\r"), std::string::npos);
                EXPECT_EQ(DecodedAsTheDirectory(escaped), WithoutCarriageReturns(value));
            }
        }
    }
}

// Every two bytes: only a value that holds an escape of its own, or a "~"
// or a "`" before the byte whose escape is made of it, reads back otherwise.
TEST(RecordEscapes, EveryPairOfBytesReadsBackAsItWasButTheAmbiguousOnes)
{
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const std::string value = "x"s + char(first) + char(second) + "y";
            const std::string kept = WithoutCarriageReturns(value);
            const bool ambiguous = kept.find("~~") != std::string::npos || kept.find("``") != std::string::npos
                || kept.find("~|") != std::string::npos || kept.find("`\n") != std::string::npos;
            const std::string escaped = Escaped(value);
            ASSERT_EQ(escaped.find_first_of("|\n\r"), std::string::npos) << first << " " << second;
            ASSERT_EQ(DecodedAsTheDirectory(escaped) == kept, !ambiguous) << first << " " << second;
        }
    }
}

}
