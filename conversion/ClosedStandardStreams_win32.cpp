/*
 * Touches no stream and returns a result made from empty braces.
 */
#include "conversion/ClosedStandardStreams.h"

TClosedStandardStreams FillClosedStandardStreams()
{
    return {};
}
