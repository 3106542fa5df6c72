#include "conversion/ByteSearch.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool ProcessorHasSse2()
{
#if defined(__x86_64__) || defined(__SSE2__)
    return true;
#elif defined(__i386__) && defined(_WIN32)
    // Also tells whether the system saves the SSE registers on a switch.
    return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE);
#elif defined(__i386__)
    return __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

// Asked on first use: SetSimdSearch may run in another file's static
// initialisation, before this file's would have.
bool ProcessorAllows()
{
    static const bool allows = ProcessorHasSse2();
    return allows;
}

constinit bool TurnedOff = false;

}

std::string_view SimdSearchLevel()
{
    return ProcessorAllows() ? "SSE2" : "scalar";
}

bool SimdSearchEnabled()
{
    return !TurnedOff && ProcessorAllows();
}

void SetSimdSearch(bool enabled)
{
    TurnedOff = !enabled;
}
