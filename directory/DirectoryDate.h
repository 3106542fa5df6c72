#pragma once

// Dates as a LINKS directory writes and reads them: the day without a
// leading zero, the English month abbreviation and a four-digit year, as
// "22-Dec-2026". The directory marks a link new by its date and stops its
// page build at a date it cannot read, so only real calendar dates pass.

#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

bool IsDirectoryDate(std::string_view text);

struct TDirectoryDay {
    int Year = 0;
    int Month = 0; // 1 to 12
    int Day = 0;
};

// The day a date names as the directory's scripts read it (their
// date_to_unix takes the day as a number): its form, and a day with a
// leading zero ("01-Jan-2020"), which the directory never writes but reads.
std::optional<TDirectoryDay> ReadDirectoryDate(std::string_view text);

// The days from 1 January 1970 to the day, before it negative; any year.
int64_t DaysSince1970(const TDirectoryDay& day);
// The day `days` after 1 January 1970.
TDirectoryDay DayAfter1970(int64_t days);

// month 1 to 12
std::string FormatDirectoryDate(int year, int month, int day);

// The day of `seconds` since 1970 in the local time zone; empty for one the
// system cannot place, or of a year not of four digits. The zone is read
// once (platform/LocalTime.h), not at every date.
std::string DirectoryDateOf(int64_t seconds);

// Today in the local time zone, by the calendar of `fileSystem`.
std::string TodayAsDirectoryDate(TFileSystem& fileSystem);

// The seconds since 1970 of noon, local time, of a date as the directory
// reads it (ReadDirectoryDate), before 1970 negative; empty for another
// text or a day the system cannot place. Noon, as a browser shows the day of
// it in any time zone near the user's. The days are counted here, not by
// mktime, which a 32-bit time_t stops in 2038.
std::optional<int64_t> NoonOfDirectoryDate(std::string_view date);

// NoonOfDirectoryDate of each text worked out once: a directory's records
// hold a few thousand dates among millions of links. Holds at most
// MostKept texts, forgetting them all when full, so memory stays bounded
// whatever the dates.
class TNoonsOfDates {
public:
    static constexpr size_t MostKept = 16384;

    TNoonsOfDates() = default;
    TNoonsOfDates(const TNoonsOfDates&) = delete;
    TNoonsOfDates& operator=(const TNoonsOfDates&) = delete;

    std::optional<int64_t> Of(std::string_view date);

private:
    struct THash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    using TKnown = std::unordered_map<std::string, std::optional<int64_t>, THash, std::equal_to<>>;
    TKnown Known_;
    TKnown::const_iterator Last_ = Known_.end(); // the date asked for last
};
