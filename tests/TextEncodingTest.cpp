// The directory's two encodings converted by the system's conversion, and
// what a text that does not convert is called: not valid where it came from,
// or not to be held where it goes.

#include "directory/TextEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// iconv says only that a text failed, Windows which side failed.
#ifdef _WIN32
constexpr const char* NotHeldInCp949 = "not to be held in cp949";
constexpr const char* NotValidCp949IntoUtf8 = "not valid cp949";
#else
constexpr const char* NotHeldInCp949 = "not valid utf-8, or not to be held in cp949";
constexpr const char* NotValidCp949IntoUtf8 = "not valid cp949, or not to be held in utf-8";
#endif

}

// 똠 (U+B620) is 8C 63 in code page 949, which EUC-KR lacks; 한 is C7 D1 in
// both. Into their own encoding texts are checked, not converted.
TEST(TextEncoding, ConvertsBetweenTheDirectorysEncodingsOrSaysWhyNot)
{
    struct TCase {
        const char* Name;
        std::string Text;
        TEncoding From, To;
        std::optional<std::string> Converted;
        std::string Why;
    };
    const TCase cases[] = {
        { "UTF-8 into code page 949", "\xEB\x98\xA0 \xED\x95\x9C", TEncoding::Utf8, TEncoding::Cp949,
            "\x8C\x63 \xC7\xD1", "" },
        { "code page 949 into UTF-8", "\x8C\x63 \xC7\xD1", TEncoding::Cp949, TEncoding::Utf8,
            "\xEB\x98\xA0 \xED\x95\x9C", "" },
        { "empty", "", TEncoding::Utf8, TEncoding::Cp949, "", "" },
        { "UTF-8 checked", "\xEB\x98\xA0", TEncoding::Utf8, TEncoding::Utf8, "\xEB\x98\xA0", "" },
        { "UTF-8 that is not", "a\xFF", TEncoding::Utf8, TEncoding::Utf8, std::nullopt, "not valid utf-8" },
        { "a surrogate is no UTF-8", "\xED\xA0\x80", TEncoding::Utf8, TEncoding::Utf8, std::nullopt,
            "not valid utf-8" },
        { "code page 949 checked", "\x8C\x63", TEncoding::Cp949, TEncoding::Cp949, "\x8C\x63", "" },
        { "a lead byte without its trail", "\xC7", TEncoding::Cp949, TEncoding::Cp949, std::nullopt,
            "not valid cp949" },
        { "a lead byte before a space", "\xC7 ", TEncoding::Cp949, TEncoding::Utf8, std::nullopt,
            NotValidCp949IntoUtf8 },
        { "a character code page 949 lacks", "\xF0\x9F\x98\x80", TEncoding::Utf8, TEncoding::Cp949, std::nullopt,
            NotHeldInCp949 },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        std::optional<std::string> converted;
        std::string why;
        try {
            converted = ConvertText(row.Text, row.From, row.To);
        } catch (const ETextNotConverted& failure) {
            why = failure.what();
        }
        EXPECT_EQ(converted, row.Converted);
        EXPECT_EQ(why, row.Why);
    }
}

// A web page's character that code page 949 lacks is its numeric reference,
// as the page shows it alike; text not valid where it came from is refused.
TEST(TextEncoding, WebTextKeepsWhatCodePage949LacksAsReferences)
{
    EXPECT_EQ(ConvertWebText("a\xF0\x9F\x98\x80\xEB\x98\xA0", TEncoding::Utf8, TEncoding::Cp949), "a&#128512;\x8C\x63");
    EXPECT_THROW(ConvertWebText("a\xFF", TEncoding::Utf8, TEncoding::Cp949), ETextNotConverted);
}

// Another charset a list comes in, named as web pages name it, read into
// UTF-8; one the system knows no conversion from is not known.
TEST(TextEncoding, OtherCharsetsAreReadIntoUtf8)
{
    EXPECT_TRUE(KnowsCharset("windows-1252"));
    EXPECT_TRUE(KnowsCharset("iso-8859-1"));
    EXPECT_TRUE(KnowsCharset("utf-8"));
    EXPECT_FALSE(KnowsCharset("no-such-charset"));
    EXPECT_EQ(ConvertToUtf8("caf\xE9", "windows-1252"), "caf\xC3\xA9");
    EXPECT_EQ(ConvertToUtf8("caf\xE9", "iso-8859-1"), "caf\xC3\xA9");
    EXPECT_EQ(ConvertToUtf8("\xC7\xD1", "cp949"), "\xED\x95\x9C");
}
