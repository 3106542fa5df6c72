#include "ClosedStandardStreams.h"

TClosedStandardStreams FillClosedStandardStreams()
{
    return {};
}
