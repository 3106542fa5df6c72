#include "cli/CommandReport.h"

#include "conversion/bookmarks/BookmarkFileReader.h"
#include "platform/StandardStreams.h"
#include "platform/Translation.h"

void Report(std::string_view text)
{
    WriteStandardError(std::string(ProgramName) + ": " + std::string(text) + "\n");
}

std::string InputName(const TCommandLine& line)
{
    return line.InputPath == "-" ? "<stdin>" : line.InputPath;
}

namespace {

// A kind not listed here is reported against the input, so a new failure kind that concerns
// links.db has to be added.
bool ConcernsLinksDb(TFailureKind kind)
{
    return kind == TFailureKind::DbNotOpened || kind == TFailureKind::DbEndUnreadable
        || kind == TFailureKind::DbReadFailed || kind == TFailureKind::DbWriteFailed
        || kind == TFailureKind::DbReplaced;
}

}

std::string Locate(const TCommandLine& line, const TRunFailure& failure)
{
    // Neither case has a place in a file to name. Kind is tested for presence first because the
    // second test dereferences it.
    if (!failure.Kind || *failure.Kind == TFailureKind::InvalidStartNumber)
        return failure.Reason;
    if (ConcernsLinksDb(*failure.Kind))
        return line.LinksDbPath + ": " + failure.Reason;
    std::string where = InputName(line);
    if (failure.Line > 0)
        where += ":" + std::to_string(failure.Line);
    return where + ": " + failure.Reason;
}

void ReportWarnings(const TCommandLine& line, const std::vector<TInputWarning>& warnings)
{
    for (const TInputWarning& warning : warnings)
        Report(InputName(line) + ":" + std::to_string(warning.Line) + ": "
            + Substitute(_("warning: %1"), { warning.Describe() }));
}

namespace {

std::string DescribeLeftOut(const TLeftOutEntry& entry)
{
    switch (entry.Kind) {
    case TLeftOutKind::OtherScheme:
        // TRANSLATORS: %1 is the address's scheme, as "javascript".
        return Substitute(_("%1: address"), { entry.Scheme });
    case TLeftOutKind::NoAddress:
        return _("no web address");
    case TLeftOutKind::Separator:
        return _("separator");
    case TLeftOutKind::TooLong:
        return Substitute(_("address, title or description longer than %1 bytes"),
            { std::to_string(TBookmarkFileReader::MaxValueLength) });
    case TLeftOutKind::FolderTooLong:
        return Substitute(_("folder name or path longer than %1 bytes"),
            { std::to_string(TBookmarkFileReader::MaxValueLength) });
    case TLeftOutKind::TooDeep:
        return Substitute(_("inside more than %1 nested folders"),
            { std::to_string(TBookmarkFileReader::MaxFolderDepth) });
    }
    return _("unknown entry");
}

}

std::string LeftOutByKind(const TLeftOutEntries& leftOut)
{
    std::string text;
    auto add = [&](int64_t count, const char* part) {
        if (count > 0)
            text += (text.empty() ? "" : ", ") + Counted(part, count);
    };
    int64_t count = leftOut.CountOf(TLeftOutKind::OtherScheme);
    // TRANSLATORS: parts of "left out: 2 separators, 1 link of another scheme than http and https".
    add(count, P_("%1 link of another scheme than http and https", "%1 links of other schemes than http and https",
                   count));
    count = leftOut.CountOf(TLeftOutKind::NoAddress);
    add(count, P_("%1 entry without a web address", "%1 entries without a web address", count));
    count = leftOut.CountOf(TLeftOutKind::Separator);
    add(count, P_("%1 separator", "%1 separators", count));
    count = leftOut.CountOf(TLeftOutKind::TooLong);
    add(count, P_("%1 entry longer than a value is kept", "%1 entries longer than a value is kept", count));
    count = leftOut.CountOf(TLeftOutKind::FolderTooLong);
    add(count, P_("%1 entry in a folder path longer than is kept", "%1 entries in a folder path longer than is kept",
                   count));
    count = leftOut.CountOf(TLeftOutKind::TooDeep);
    add(count, P_("%1 entry in folders nested too deep", "%1 entries in folders nested too deep", count));
    return text;
}

void ReportLeftOut(const TCommandLine& line, const TLeftOutEntries& leftOut)
{
    for (const TLeftOutEntry& entry : leftOut.First)
        Report(InputName(line) + ":" + std::to_string(entry.Line) + ": "
            + Substitute(_("left out: %1"), { DescribeLeftOut(entry) }));
    // Count also covers entries not kept in First: with 25 counted and 20 kept, more is 5. The
    // cast keeps the subtraction signed.
    int64_t more = leftOut.Count - static_cast<int64_t>(leftOut.First.size());
    if (more > 0)
        Report(InputName(line) + ": " + Counted(P_("and %1 more left out", "and %1 more left out", more), more));
}

// "42", or "42 to 44"
std::string RecordNumbers(const TRunSummary& summary)
{
    // Expects at least one record; ReportFailedRun asks for the numbers only when its count is
    // above 0.
    if (summary.RecordsWritten == 1)
        return std::to_string(summary.FirstNumber);
    return Substitute(_("%1 to %2"), { std::to_string(summary.FirstNumber), std::to_string(summary.LastNumber) });
}

std::string RecordsAppended(const TRunSummary& summary, std::string_view linksDb)
{
    int64_t count = summary.RecordsWritten;
    // TRANSLATORS: %1 records, %2 their numbers ("42 to 44"), %3 the links.db.
    return Substitute(P_("%1 record (%2) appended to %3", "%1 records (%2) appended to %3", count),
        { std::to_string(count), RecordNumbers(summary), linksDb });
}

// Saying which records a failed run appended keeps a second run from
// appending them again.
int ReportFailedRun(const TCommandLine& line, const TRunSummary& summary)
{
    // Failure is dereferenced unchecked, so callers come here only with a run that failed, as
    // Convert does after testing Succeeded().
    Report(Locate(line, *summary.Failure));
    int64_t count = summary.RecordsWritten;
    if (count > 0)
        Report(Substitute(P_("%1 record (%2) was appended to %3 before the failure",
                              "%1 records (%2) were appended to %3 before the failure", count),
            { std::to_string(count), RecordNumbers(summary), line.LinksDbPath }));
    return Failure;
}

