#include "platform/ProcessorFeatures.h"

#if defined(__i386__)

bool SystemRunsSse2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

#endif
