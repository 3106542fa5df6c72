#include "platform/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)

bool ProcessorRunsSse2()
{
#if defined(__x86_64__) || defined(__SSE2__)
    return true;
#else
    return SystemRunsSse2();
#endif
}

bool ProcessorRunsAvx2()
{
    // Asked while statics are made, perhaps before the runtime has asked the
    // processor itself. The answer also tells whether the system saves the
    // wide registers on a switch.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#else

bool ProcessorRunsSse2()
{
    return false;
}

bool ProcessorRunsAvx2()
{
    return false;
}

#endif
