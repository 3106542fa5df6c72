#include "cli/ConvertCommand.h"

#include "cli/CommandLine.h"
#include "cli/ConsoleRunView.h"
#include "conversion/InputFile.h"
#include "conversion/LinkListCheck.h"
#include "conversion/RunConversion.h"


namespace {

constexpr std::string_view ProgramName = "quorvane-convert";

enum TExitStatus { Success = 0, Failure = 1, UsageFailure = 2 };

void Report(std::string_view text)
{
    WriteStandardError(std::string(ProgramName) + ": " + std::string(text) + "\n");
}

std::string InputName(const TCommandLine& line)
{
    return line.InputPath == "-" ? "<stdin>" : line.InputPath;
}

bool ConcernsLinksDb(TFailureKind kind)
{
    return kind == TFailureKind::DbNotOpened || kind == TFailureKind::DbEndUnreadable
        || kind == TFailureKind::DbReadFailed || kind == TFailureKind::DbWriteFailed;
}

// "INPUT:LINE: reason", "DB: reason" or the bare reason.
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

// INPUT "-" is standard input.
std::unique_ptr<TByteSource> OpenInput(const TCommandLine& line)
{
    if (line.InputPath == "-")
        return TInputFile::StandardInput();
    return TInputFile::Open(line.InputPath);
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

int Check(const TCommandLine& line)
{
    TLinkListReader reader;
    reader.Open(OpenInput(line));
    TCheckSummary summary = CheckLinkList(reader, [&](const ELinkConversionError& problem) {
        Report(Locate(line, { problem.Kind(), problem.what(), problem.Line() }));
    });
    ReportWarnings(line, reader.Warnings());
    Report(InputName(line) + ": " + CountOf(summary.Links, "link", "links") + ", "
        + CountOf(summary.MalformedPairs, "malformed pair", "malformed pairs"));
    return summary.MalformedPairs == 0 ? Success : Failure;
}

// "3 records (42 to 44)"
std::string DescribeRecords(const TRunSummary& summary)
{
    std::string numbers = std::to_string(summary.FirstNumber);
    if (summary.RecordsWritten > 1)
        numbers += " to " + std::to_string(summary.LastNumber);
    return CountOf(summary.RecordsWritten, "record", "records") + " (" + numbers + ")";
}

// A failed run may have appended records; saying which keeps a second run
// from appending them again.
int ReportFailedRun(const TCommandLine& line, const TRunSummary& summary)
{
    Report(Locate(line, *summary.Failure));
    if (summary.RecordsWritten > 0)
        Report(DescribeRecords(summary) + (summary.RecordsWritten == 1 ? " was" : " were") + " appended to "
            + line.LinksDbPath + " before the failure");
    return Failure;
}

int Convert(const TCommandLine& line)
{
    TRunSettings settings { *line.StartNumber, line.InputPath, line.EntryDate, line.Category, line.ContactName,
        line.ContactEmail };
    TRunFiles files { [&line](const TRunSettings&) { return OpenInput(line); }, TAppendFile::Opener(line.LinksDbPath),
        settings.StartNumber == "next" ? TNumbering::AfterLargestInLinksDb : TNumbering::AfterStartNumber };

    TStandardOutput output;
    TConsoleRunView view(output, line.Quiet ? TLogOutput::Omitted : TLogOutput::Printed,
        StandardOutputIsTerminal() ? TLogBytes::ControlBytesEscaped : TLogBytes::AsTheyAre);
    TRunSummary summary = RunConversion(settings, view, files);
    output.Flush();
    ReportWarnings(line, summary.Warnings);
    if (!summary.Succeeded())
        return ReportFailedRun(line, summary);
    Report(DescribeRecords(summary) + " appended to " + line.LinksDbPath);
    // Every record is in: a failure status would invite a second run, which
    // would append them all again.
    if (!output.Failure().empty())
        Report("standard output: " + output.Failure() + ": the log is incomplete, but every record was appended");
    return Success;
}

// --help and --version have nothing to give but their text.
int Show(const std::string& text)
{
    TStandardOutput output;
    output.Write(text);
    output.Flush();
    if (output.Failure().empty())
        return Success;
    Report("standard output: " + output.Failure());
    return Failure;
}

}

int RunConvertCommand(const std::vector<std::string>& arguments)
{
    TCommandLine line;
    try {
        line = ParseCommandLine(arguments);
    } catch (const EUsageError& error) {
        Report(error.what());
        WriteStandardError("Try 'quorvane-convert --help' for more information.\n");
        return UsageFailure;
    }
    try {
        switch (line.Action) {
        case TCommandAction::ShowHelp:
            return Show(HelpText());
        case TCommandAction::ShowVersion:
            return Show(std::string(ProgramName) + " (Quorvane) " QUORVANE_VERSION "\n");
        case TCommandAction::Check:
            return Check(line);
        case TCommandAction::Convert:
            return Convert(line);
        }
    } catch (const ELinkConversionError& failure) {
        // Only the check fails outside a run.
        Report(Locate(line, { failure.Kind(), failure.what(), failure.Line() }));
    } catch (const std::exception& failure) {
        Report(failure.what());
    }
    return Failure;
}
