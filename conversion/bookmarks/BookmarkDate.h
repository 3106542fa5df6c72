#pragma once

// The dates of a bookmark file (ADD_DATE, LAST_MODIFIED): decimal seconds
// since 1970, though some tools wrote milliseconds or microseconds.

#include <cstdint>
#include <optional>
#include <string_view>

// Seconds since 1970 of a date as written. A value from 10^10 (the year
// 2286 in seconds) is taken as milliseconds, one from 10^13 as microseconds,
// so that each reads as a date between 1970 and 2286; from 10^16 on it is
// none. So is 0, which tools write for a date they do not know, and a value
// that is not all digits (spaces around it aside).
std::optional<int64_t> SecondsSince1970(std::string_view written);
