#include "platform/LocalTime.h"

#include <ctime>

std::optional<int64_t> LocalOffsetAt(int64_t seconds)
{
    // localtime_r, unlike localtime, takes the zone read by tzset as it is.
    static const bool zoneRead = (::tzset(), true);
    (void)zoneRead;
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (static_cast<int64_t>(time) != seconds || !::localtime_r(&time, &local))
        return std::nullopt;
    return static_cast<int64_t>(local.tm_gmtoff);
}
