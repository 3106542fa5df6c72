#include "platform/ProcessorCount.h"

#include <windows.h>

#include <algorithm>
#include <bit>

size_t UsableProcessors()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    size_t usable = static_cast<size_t>(std::popcount(process));
    // A hard cap, in hundredths of a percent of all the system's processors'
    // time: more threads than it pays for would only wait for their turn.
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate {};
    if (QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate, nullptr)
        && (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE)
        && (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP)) {
        size_t all = static_cast<size_t>(std::popcount(system));
        size_t paid = (static_cast<size_t>(rate.CpuRate) * all + 9999) / 10000;
        usable = std::min(usable, std::max<size_t>(paid, 1));
    }
    return usable;
}
