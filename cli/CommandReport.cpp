#include "cli/CommandReport.h"

#include "cli/StandardStreams.h"
#include "conversion/BookmarkFileReader.h"
#include "conversion/InputSource.h"

void Report(std::string_view text)
{
    WriteStandardError(std::string(ProgramName) + ": " + std::string(text) + "\n");
}

std::string InputName(const TCommandLine& line)
{
    return line.InputPath == "-" ? "<stdin>" : line.InputPath;
}

namespace {

bool ConcernsLinksDb(TFailureKind kind)
{
    return kind == TFailureKind::DbNotOpened || kind == TFailureKind::DbEndUnreadable
        || kind == TFailureKind::DbReadFailed || kind == TFailureKind::DbWriteFailed
        || kind == TFailureKind::DbReplaced;
}

}

std::string Locate(const TCommandLine& line, const TRunFailure& failure)
{
    if (!failure.Kind || *failure.Kind == TFailureKind::InvalidStartNumber)
        return failure.Reason;
    if (ConcernsLinksDb(*failure.Kind))
        return line.LinksDbPath + ": " + failure.Reason;
    std::string where = InputName(line);
    if (failure.Line > 0)
        where += ":" + std::to_string(failure.Line);
    return where + ": " + failure.Reason;
}

std::unique_ptr<TByteSource> OpenInput(const TCommandLine& line)
{
    if (line.InputPath == "-")
        return OpenStandardInput();
    return OpenInputPath(line.InputPath);
}

std::string CountOf(int64_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void ReportWarnings(const TCommandLine& line, const std::vector<TInputWarning>& warnings)
{
    for (const TInputWarning& warning : warnings)
        Report(InputName(line) + ":" + std::to_string(warning.Line) + ": warning: " + warning.Describe());
}

namespace {

std::string DescribeLeftOut(const TLeftOutEntry& entry)
{
    switch (entry.Kind) {
    case TLeftOutKind::OtherScheme:
        return entry.Scheme + ": address";
    case TLeftOutKind::NoAddress:
        return "no web address";
    case TLeftOutKind::Separator:
        return "separator";
    case TLeftOutKind::TooLong:
        return "value or folder path longer than " + std::to_string(TBookmarkFileReader::MaxValueLength) + " bytes";
    }
    return "unknown entry";
}

}

void ReportLeftOut(const TCommandLine& line, const TLeftOutEntries& leftOut)
{
    for (const TLeftOutEntry& entry : leftOut.First)
        Report(InputName(line) + ":" + std::to_string(entry.Line) + ": left out: " + DescribeLeftOut(entry));
    int64_t more = leftOut.Count - static_cast<int64_t>(leftOut.First.size());
    if (more > 0)
        Report(InputName(line) + ": and " + std::to_string(more) + " more left out");
}

std::string DescribeRecords(const TRunSummary& summary)
{
    std::string numbers = std::to_string(summary.FirstNumber);
    if (summary.RecordsWritten > 1)
        numbers += " to " + std::to_string(summary.LastNumber);
    return CountOf(summary.RecordsWritten, "record", "records") + " (" + numbers + ")";
}

// Saying which records a failed run appended keeps a second run from
// appending them again.
int ReportFailedRun(const TCommandLine& line, const TRunSummary& summary)
{
    Report(Locate(line, *summary.Failure));
    if (summary.RecordsWritten > 0)
        Report(DescribeRecords(summary) + (summary.RecordsWritten == 1 ? " was" : " were") + " appended to "
            + line.LinksDbPath + " before the failure");
    return Failure;
}

