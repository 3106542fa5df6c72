#pragma once

// The local time zone's offset from UTC at a moment, by the system's rules
// for the zone (its daylight saving time included). The zone is read once,
// at the first call: the C library's localtime looks at the zone's file at
// every call, a system call per record of a directory. Knows nothing of
// calendars beyond what the system gives.

#include <cstdint>
#include <optional>

// Seconds east of UTC at `seconds` since 1970; empty for a moment the
// system cannot place.
std::optional<int64_t> LocalOffsetAt(int64_t seconds);
