// What the bytes of some data allow of their encoding, looked at past runs
// of ASCII eight bytes at a time: a character is judged wherever it stands,
// at any place of an eight-byte word, and the data taken a piece at a time
// gives what it gives whole.

#include "directory/TextEncoding.h"
#include "testkit/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EncodingEvidence, JudgesACharacterAfterAnyRunOfAscii)
{
    struct TCase {
        const char* Name;
        std::string Character;
        TDetectedEncoding Detected;
    };
    // Each followed by "|", which trails no lead of either encoding.
    const TCase cases[] = {
        { "Korean in UTF-8", "\xED\x95\x9C", TDetectedEncoding::Utf8 },
        { "Korean in code page 949", "\xC7\xD1", TDetectedEncoding::Cp949 },
        { "valid in both", "\xC2\xA1", TDetectedEncoding::Either },
        { "FF leads nothing", "\xFF\xA1", TDetectedEncoding::Neither },
        { "a lead without its trail", "\xB0", TDetectedEncoding::Neither },
        { "a letter trails an extended lead", "\x81\x41", TDetectedEncoding::Cp949 },
    };
    for (const TCase& row : cases) {
        for (size_t before = 0; before <= 17; ++before) {
            for (size_t after : { 0, 1, 7, 8, 9 }) {
                SCOPED_TRACE(std::string(row.Name) + ", " + std::to_string(before) + " bytes of ASCII before, "
                    + std::to_string(after) + " after");
                std::string ascii(before, 'a');
                std::string rest = row.Character + std::string(after, '|');

                TMemorySource source(ascii + rest, 5);
                TEncodingEvidence pieces;
                pieces.Take(ascii);
                pieces.Take(rest);
                TEncodingEvidence whole;
                whole.Take(ascii + rest);

                EXPECT_EQ(DetectEncodings(source), row.Detected);
                EXPECT_EQ(pieces.Verdict(), row.Detected);
                EXPECT_EQ(whole.Verdict(), row.Detected);
                EXPECT_EQ(whole.MayBeUtf8(), row.Detected == TDetectedEncoding::Utf8 || row.Detected == TDetectedEncoding::Either);
                EXPECT_EQ(whole.IsNeither(), row.Detected == TDetectedEncoding::Neither);
            }
        }
    }
}

// ASCII alone allows either; the pieces' verdicts add up as the lines'.
TEST(EncodingEvidence, GathersTheVerdictOfEveryPiece)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> Pieces;
        TDetectedEncoding Detected;
    };
    const TCase cases[] = {
        { "nothing", {}, TDetectedEncoding::Ascii },
        { "ASCII only", { "1|T|http://a/|\r", "2|U|" }, TDetectedEncoding::Ascii },
        { "both, then code page 949 only", { "1|\xC2\xA1|", "2|\xC7\xD1|" }, TDetectedEncoding::Cp949 },
        { "both, then UTF-8 only", { "1|\xC2\xA1|", "2|\xED\x95\x9C|" }, TDetectedEncoding::Utf8 },
        { "UTF-8, then code page 949", { "\xED\x95\x9C", "\xC7\xD1" }, TDetectedEncoding::Neither },
        { "neither, then both", { "\xFF", "\xC2\xA1" }, TDetectedEncoding::Neither },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TEncodingEvidence evidence;
        for (const std::string& piece : row.Pieces)
            evidence.Take(piece);
        EXPECT_EQ(evidence.Verdict(), row.Detected);
    }
}
