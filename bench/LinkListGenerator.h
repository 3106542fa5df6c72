#pragma once

// Realistic, well-formed link lists for the benchmarks: an anchor line with
// the address and the bold title, then a description line ended by "<br>",
// lines ended by CR LF and nothing after the last one. Titles take 10 to 60
// bytes and descriptions 40 to 200, ASCII words mixed with Hangul syllables
// in code page 949; now and then a value holds "|", which links.db must
// escape. The same seed gives the same bytes on every platform.

#include <cstdint>
#include <string>

class TLinkListGenerator {
public:
    explicit TLinkListGenerator(uint64_t seed);

    // Appends the next link's anchor line, CR LF and description line to
    // `out`, with no line end after it: the list puts CR LF between links.
    void AppendLink(std::string& out);

    // The next link's anchor line and description line, without line ends.
    std::string NextAnchorLine();
    std::string NextDescriptionLine();

private:
    // SplitMix64: tiny, fast and the same everywhere, unlike the standard
    // library's distributions.
    uint64_t NextRandom();
    // Uniform in [low, high].
    int NextInRange(int low, int high);
    bool NextChance(int percent);

    void AppendWord(std::string& out, int maxBytes);
    void AppendHangul(std::string& out, int maxBytes);
    // Words of ASCII and Hangul, `koreanPercent` of them Korean, exactly
    // `length` bytes long.
    std::string Text(int length, int koreanPercent);
    std::string Address();

    uint64_t State_;
};

// A whole list of `links` links, for benchmarks that read from memory.
std::string MakeLinkList(uint64_t seed, int64_t links);
