#pragma once

// Dates as a LINKS directory writes and reads them: the day without a
// leading zero, the English month abbreviation and a four-digit year, as
// "22-Dec-2026". The directory marks a link new by its date and stops its
// page build at a date it cannot read, so only real calendar dates pass.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

bool IsDirectoryDate(std::string_view text);

struct TDirectoryDay {
    int Year = 0;
    int Month = 0; // 1 to 12
    int Day = 0;
};
// The day a date in the directory's form names; empty for any other text.
std::optional<TDirectoryDay> ParseDirectoryDate(std::string_view text);

// month 1 to 12
std::string FormatDirectoryDate(int year, int month, int day);

// The day of `seconds` since 1970 in the local time zone; empty for one the
// system cannot place.
std::string DirectoryDateOf(int64_t seconds);

// Today in the local time zone.
std::string TodayAsDirectoryDate();

// The seconds since 1970 of noon, local time, of a date in the directory's
// form, where it is one and lies below 2^32; empty otherwise. Noon, as a
// browser shows the day of it in any time zone near the user's.
std::optional<int64_t> NoonOfDirectoryDate(std::string_view date);
