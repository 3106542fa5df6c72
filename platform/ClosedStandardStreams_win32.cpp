/*
 * Reports all three streams as open without looking at any.
 */
#include "platform/ClosedStandardStreams.h"

TClosedStandardStreams FillClosedStandardStreams()
{
    return {};
}
