#pragma once

// One record line on its own, for the tests and the benchmarks that look at
// lines rather than at a links.db: a run writes its lines through
// TLinksDbWriter, which compiles the format once.

#include "conversion/base/Conversion.h"

#include <cstdint>
#include <string>

// The line of the numbered record of the LINKS 2.5 layout with the run's
// values, ended by one LF: what the writer appends for each record, its LF
// written as CR LF.
std::string FormatRecordLine(int32_t number, const TLinkText& link, const TRecordValues& settings);
