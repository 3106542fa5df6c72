#include "platform/ProcessorCount.h"

#include <sched.h>

#include <cerrno>

size_t UsableProcessors()
{
    // A set large enough for the machine: the system refuses a smaller one.
    for (int processors = 1024; processors <= 1024 * 1024; processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (!set)
            return 1;
        size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, set);
        int result = sched_getaffinity(0, size, set);
        int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0)
            return count > 0 ? static_cast<size_t>(count) : 1;
        if (errno != EINVAL)
            return 1;
    }
    return 1;
}
