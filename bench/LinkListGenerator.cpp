/*
 * Builds link lists out of random numbers: words from a fixed table, random Hangul syllables,
 * addresses and texts of a set byte length, joined into anchor and description lines. Each choice
 * comes from NextRandom, directly or through NextInRange and NextChance, and moves the one State_
 * on. What a call returns therefore depends on the seed and on the draws before it, and a draw
 * added or dropped changes the rest of the list.
 */
#include "bench/LinkListGenerator.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 24> Words {
    "news", "daily", "korea", "seoul", "music", "photo", "guide", "travel", "free", "game", "online", "shop",
    "web", "link", "open", "study", "book", "movie", "sports", "life", "tech", "home", "best", "world",
};

constexpr std::array<std::string_view, 8> TopLevelDomains { ".com", ".net", ".org", ".co.kr", ".or.kr", ".kr",
    ".ne.kr", ".go.kr" };

}

TLinkListGenerator::TLinkListGenerator(uint64_t seed)
    : State_(seed)
{
}

uint64_t TLinkListGenerator::NextRandom()
{
    uint64_t z = (State_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int TLinkListGenerator::NextInRange(int low, int high)
{
    // Needs low <= high: the remainder by the size of the range is added to `low`, so 1 to 4 takes
    // a remainder of 0 to 3 and adds 1.
    return low + static_cast<int>(NextRandom() % static_cast<uint64_t>(high - low + 1));
}

bool TLinkListGenerator::NextChance(int percent)
{
    return NextInRange(1, 100) <= percent;
}

void TLinkListGenerator::AppendWord(std::string& out, int maxBytes)
{
    std::string_view word = Words[NextInRange(0, Words.size() - 1)];
    out.append(word.substr(0, maxBytes));
}

void TLinkListGenerator::AppendHangul(std::string& out, int maxBytes)
{
    // A code page 949 syllable is a lead byte of 0xB0 to 0xC8 and a trail
    // byte of 0xA1 to 0xFE; a word is one to four of them.
    int syllables = std::min(NextInRange(1, 4), maxBytes / 2);
    // With room for 5 bytes at most two syllables fit, and with less than 2 nothing is appended,
    // so Text asks for Hangul only when one fits.
    for (int i = 0; i < syllables; ++i) {
        out += static_cast<char>(NextInRange(0xB0, 0xC8));
        out += static_cast<char>(NextInRange(0xA1, 0xFE));
    }
}

std::string TLinkListGenerator::Text(int length, int koreanPercent)
{
    std::string text;
    while (static_cast<int>(text.size()) < length) {
        int room = length - static_cast<int>(text.size());
        if (!text.empty() && room >= 2) {
            // A separator must leave a byte for the word after it: " | " needs 4 bytes of room and
            // " " needs 2. With 1 byte left the next word's first letter follows without a space.
            text += NextChance(4) && room >= 4 ? " | " : " ";
            room = length - static_cast<int>(text.size());
        }
        if (room >= 2 && NextChance(koreanPercent))
            AppendHangul(text, room);
        else
            AppendWord(text, room);
    }
    return text;
}

std::string TLinkListGenerator::Address()
{
    std::string address = "http://";
    if (NextChance(70))
        address += "www.";
    AppendWord(address, 16);
    if (NextChance(40))
        AppendWord(address, 16);
    address += TopLevelDomains[NextInRange(0, TopLevelDomains.size() - 1)];
    address += '/';
    for (int segments = NextInRange(0, 3); segments > 0; --segments) {
        AppendWord(address, 16);
        address += '/';
    }
    if (NextChance(30))
        address += "index.php?id=" + std::to_string(NextInRange(1, 99999));
    return address;
}

std::string TLinkListGenerator::NextAnchorLine()
{
    int koreanPercent = NextInRange(0, 100);
    return "<a href=" + Address() + "><b>" + Text(NextInRange(10, 60), koreanPercent) + "</b></a>";
}

std::string TLinkListGenerator::NextDescriptionLine()
{
    int koreanPercent = NextInRange(0, 100);
    return Text(NextInRange(40, 200), koreanPercent) + "<br>";
}

void TLinkListGenerator::AppendLink(std::string& out)
{
    out += NextAnchorLine();
    out += "\r\n";
    out += NextDescriptionLine();
}

std::string MakeLinkList(uint64_t seed, int64_t links)
{
    // A generator of its own, so that each call starts from the seed and not from where an earlier
    // list ended.
    TLinkListGenerator generator(seed);
    std::string list;
    for (int64_t i = 0; i < links; ++i) {
        if (i > 0)
            list += "\r\n";
        generator.AppendLink(list);
    }
    return list;
}
