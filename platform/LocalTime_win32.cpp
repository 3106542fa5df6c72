#include "platform/LocalTime.h"

#include <ctime>
#include <time.h>

std::optional<int64_t> LocalOffsetAt(int64_t seconds)
{
    static const bool zoneRead = (_tzset(), true);
    (void)zoneRead;
    __time64_t time = seconds;
    std::tm local {};
    if (_localtime64_s(&local, &time) != 0)
        return std::nullopt;
    // The local fields read as UTC: as far from the moment as the zone is.
    __time64_t asUniversal = _mkgmtime64(&local);
    if (asUniversal == -1)
        return std::nullopt;
    return static_cast<int64_t>(asUniversal - time);
}
