#include "platform/ProcessorFeatures.h"

#include <windows.h>

#if defined(__i386__)

// Also tells whether the system saves the SSE registers on a switch.
bool SystemRunsSse2()
{
    return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE);
}

#endif
