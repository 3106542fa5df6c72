// The dates of a bookmark file as the import takes them: SecondsSince1970
// against a reading written here in wide arithmetic with one range check per
// unit, and every date the import takes is one the directory reads and one
// that comes back the same from the noon the export writes for it. The
// export's noons, each text's worked out once and kept across inputs, are
// those of every text worked out afresh.

#include "conversion/bookmarks/BookmarkDate.h"
#include "directory/DirectoryDate.h"
#include "directory/LinkPlacement.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// Digits only, spaces and tabs around them aside; 0 and values of 17
// digits or more are none; from 10^10 on milliseconds, from 10^13 on
// microseconds.
std::optional<int64_t> ReferenceSeconds(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    __int128 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (value < (__int128(1) << 100))
            value = value * 10 + (c - '0');
    }
    const __int128 tenTo10 = 10'000'000'000;
    if (value == 0 || value >= tenTo10 * 1'000'000)
        return std::nullopt;
    if (value < tenTo10)
        return static_cast<int64_t>(value);
    if (value < tenTo10 * 1000)
        return static_cast<int64_t>(value / 1000);
    return static_cast<int64_t>(value / 1'000'000);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view written(reinterpret_cast<const char*>(data), size);
    static TNoonsOfDates noons;
    FUZZ_CHECK(noons.Of(written) == NoonOfDirectoryDate(written));
    std::optional<int64_t> seconds = SecondsSince1970(written);
    FUZZ_CHECK(seconds == ReferenceSeconds(written));
    if (!seconds)
        return 0;
    TPlacementRules rules;
    rules.DatesAdded = true;
    TLinkPlacement placement(rules, TEncoding::Utf8);
    std::string date = placement.DateOf(seconds);
    // Every date read is from 1970 to 2286: four-digit years, all taken.
    FUZZ_CHECK(!date.empty());
    FUZZ_CHECK(IsDirectoryDate(date));
    std::optional<int64_t> noon = NoonOfDirectoryDate(date);
    FUZZ_CHECK(noon.has_value());
    FUZZ_CHECK(noons.Of(date) == noon);
    FUZZ_CHECK(placement.DateOf(noon) == date);
    return 0;
}
