#pragma once

// One conversion run: reads the links of a source one by one, appends one
// numbered record per link to links.db and reports through the events.
// Every failure inside the run ends in the Failed event, with both files
// closed and every whole record written before it kept.

#include "conversion/run/RunEvents.h"
#include "conversion/run/RunPlan.h"
#include "conversion/run/RunRequest.h"

void RunConversion(const TRunRequest& request, TRunPlan& plan, TRunEvents& events);

// The list the request names, through its file system; throws
// ELinkConversionError (InputNotOpened).
std::unique_ptr<TByteSource> OpenRunInput(const TRunRequest& request);

// How the request's list is read in pieces once `source` (open on it) has
// shown it long: as the request says, and on a thread of its own where the
// list is the regular file at its path, whose reads never wait for a writer.
TPieceReading PieceReadingFor(const TRunRequest& request, const TLinkSource& source);
