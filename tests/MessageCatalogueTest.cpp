#include "platform/MessageCatalogue.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct TEntry {
    std::string Original; // plural entries: singular NUL plural
    std::string Translation; // plural entries: the forms, NUL between
};

// A catalogue laid out as the format says: header words, the two tables of
// (length, offset) pairs, then the strings, each NUL-terminated. Entries
// must come sorted by their original, as msgfmt writes them.
std::string Catalogue(const std::vector<TEntry>& entries, bool bigEndian = false)
{
    std::string bytes;
    auto word = [&](uint32_t value) {
        if (bigEndian)
            value = __builtin_bswap32(value);
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    };
    uint32_t count = static_cast<uint32_t>(entries.size());
    uint32_t originals = 28, translations = originals + 8 * count, strings = translations + 8 * count;
    for (uint32_t value : { 0x950412deu, 0u, count, originals, translations, 0u, 0u })
        word(value);
    std::string text;
    auto table = [&](auto member) {
        for (const TEntry& entry : entries) {
            const std::string& string = entry.*member;
            word(static_cast<uint32_t>(string.size()));
            word(strings + static_cast<uint32_t>(text.size()));
            text += string + '\0';
        }
    };
    table(&TEntry::Original);
    table(&TEntry::Translation);
    return bytes + text;
}

TEST(MessageCatalogue, FindsEachTranslationWithItsFormsInEitherByteOrder)
{
    std::vector<TEntry> entries = {
        { "", "Language: ko\n" },
        { "%1 link" + std::string(1, '\0') + "%1 links", "링크 %1개" },
        { "cannot open", "열 수 없습니다" },
        { "one%1" + std::string(1, '\0') + "many%1", "first" + std::string(1, '\0') + "second" },
    };
    for (bool bigEndian : { false, true }) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        TMessageCatalogue catalogue(Catalogue(entries, bigEndian));
        ASSERT_NE(catalogue.Find("cannot open"), nullptr);
        EXPECT_EQ(*catalogue.Find("cannot open"), std::vector<std::string> { "열 수 없습니다" });
        ASSERT_NE(catalogue.Find("%1 link"), nullptr);
        EXPECT_EQ(*catalogue.Find("%1 link"), std::vector<std::string> { "링크 %1개" });
        ASSERT_NE(catalogue.Find("one%1"), nullptr);
        EXPECT_EQ(*catalogue.Find("one%1"), (std::vector<std::string> { "first", "second" }));
        // The header is no message, and a plural is found by its singular only.
        EXPECT_EQ(catalogue.Find(""), nullptr);
        EXPECT_EQ(catalogue.Find("%1 links"), nullptr);
        EXPECT_EQ(catalogue.Find("cannot"), nullptr);
    }
}

TEST(MessageCatalogue, RefusesBytesThatAreNoCatalogue)
{
    std::string good = Catalogue({ { "cannot open", "열 수 없습니다" } });
    std::string pointingOutside = good;
    pointingOutside[28 + 8 + 7] = '\x7f'; // the high byte of the translation's offset
    for (const std::string& bytes : { std::string(), std::string("\xde\x12\x04\x95", 4), good.substr(0, 20),
             std::string(good.size(), 'x'), pointingOutside, good.substr(0, good.size() - 4) }) {
        EXPECT_THROW(TMessageCatalogue { bytes }, EBadMessageCatalogue) << bytes.size();
    }
}

// The catalogue the build made of po/ko.po, as the Windows programs carry it.
TEST(MessageCatalogue, ReadsTheBuiltKoreanCatalogue)
{
    TMessageCatalogue catalogue(ReadWholeFile(KOREAN_MESSAGE_CATALOGUE));
    ASSERT_NE(catalogue.Find("no INPUT given"), nullptr);
    EXPECT_EQ(catalogue.Find("no INPUT given")->front(), "INPUT(입력 파일)을 지정하지 않았습니다");
    ASSERT_NE(catalogue.Find("%1 link"), nullptr);
    EXPECT_EQ(*catalogue.Find("%1 link"), std::vector<std::string> { "링크 %1개" });
}

}
