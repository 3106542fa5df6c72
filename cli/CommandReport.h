#pragma once

// What the converter's commands say on standard error, alike for a plain
// conversion, a check and an import into a directory: "quorvane-convert: "
// and the text, places as INPUT:LINE, records as "3 records (42 to 44)", in
// the user's language.

#include "cli/CommandLine.h"
#include "platform/ByteStream.h"
#include "conversion/base/Conversion.h"
#include "conversion/base/LinkSource.h"
#include "conversion/run/RunConversion.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view ProgramName = "quorvane-convert";

enum TExitStatus { Success = 0, Failure = 1, UsageFailure = 2 };

void Report(std::string_view text);

// The input as messages name it: "<stdin>" for "-".
std::string InputName(const TCommandLine& line);

// "INPUT:LINE: reason", "DB: reason" or the bare reason.
std::string Locate(const TCommandLine& line, const TRunFailure& failure);

void ReportWarnings(const TCommandLine& line, const std::vector<TInputWarning>& warnings);

// "INPUT:LINE: left out: javascript: address" for each entry kept, then
// "and N more" for those beyond.
void ReportLeftOut(const TCommandLine& line, const TLeftOutEntries& leftOut);
// How many entries of each kind were left out: "2 separators, 1 link of
// another scheme than http and https"; empty for none.
std::string LeftOutByKind(const TLeftOutEntries& leftOut);

// The numbers of the records a run appended: "42", or "42 to 44".
std::string RecordNumbers(const TRunSummary& summary);

// "3 records (42 to 44) appended to links.db"
std::string RecordsAppended(const TRunSummary& summary, std::string_view linksDb);

// Says why the run failed and which records it appended before; returns
// the exit status.
int ReportFailedRun(const TCommandLine& line, const TRunSummary& summary);
