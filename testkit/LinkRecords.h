#pragma once

// Links read into records of their own, for the tests and the benchmarks
// that keep them past the next read; a run takes each link where it lies.

#include "conversion/Conversion.h"
#include "conversion/LinkSource.h"

// The next link of the source copied into `record`; false at the end of the
// links. Throws what ReadLink throws.
bool ReadRecord(TLinkSource& source, TLinkRecord& record);
