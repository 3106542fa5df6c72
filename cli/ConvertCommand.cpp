#include "ConvertCommand.h"

#include "CommandLine.h"
#include "ConsoleRunView.h"
#include "InputFile.h"
#include "LinkListCheck.h"
#include "RecordNumbers.h"
#include "RunConversion.h"

#include <filesystem>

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
    return kind == TFailureKind::DbNotOpened || kind == TFailureKind::DbWriteFailed;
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

std::unique_ptr<TInputFile> OpenInput(const TCommandLine& line)
{
    return line.InputPath == "-" ? TInputFile::StandardInput() : TInputFile::Open(line.InputPath);
}

std::string StartNumberAfterLinksDb(const std::string& path)
{
    if (!std::filesystem::exists(std::filesystem::path(path)))
        return "0";
    try {
        return std::to_string(LargestRecordNumber(TInputFile::Open(path)));
    } catch (const ELinkConversionError& failure) {
        throw std::runtime_error(path + ": " + failure.what());
    }
}

std::string CountOf(int64_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

int Check(const TCommandLine& line)
{
    TLinkListReader reader;
    reader.Open(OpenInput(line));
    TCheckSummary summary = CheckLinkList(reader, [&](const ELinkConversionError& problem) {
        Report(Locate(line, { problem.Kind(), problem.what(), problem.Line() }));
    });
    Report(InputName(line) + ": " + CountOf(summary.Links, "link", "links") + ", "
        + CountOf(summary.MalformedPairs, "malformed pair", "malformed pairs"));
    return summary.MalformedPairs == 0 ? Success : Failure;
}

std::string DescribeNumbers(const TRunSummary& summary)
{
    std::string numbers = std::to_string(summary.FirstNumber);
    if (summary.RecordsWritten > 1)
        numbers += " to " + std::to_string(summary.LastNumber);
    return numbers;
}

int Convert(const TCommandLine& line)
{
    TRunSettings settings { *line.StartNumber, line.InputPath, line.EntryDate, line.Category, line.ContactName,
        line.ContactEmail };
    if (settings.StartNumber == "next")
        settings.StartNumber = StartNumberAfterLinksDb(line.LinksDbPath);
    TRunFiles files { line.InputPath == "-" ? TInputOrigin::StandardInput : TInputOrigin::NamedFile, line.LinksDbPath };

    TStandardOutput output;
    TConsoleRunView view(output, line.Quiet ? TLogLines::Omit : TLogLines::Print);
    TRunSummary summary = RunConversion(settings, view, files);
    output.Flush();
    if (!summary.Succeeded()) {
        Report(Locate(line, *summary.Failure));
        return Failure;
    }
    Report(CountOf(summary.RecordsWritten, "record", "records") + " (" + DescribeNumbers(summary) + ") appended to "
        + line.LinksDbPath);
    if (!output.Failure().empty()) {
        Report("standard output: " + output.Failure());
        return Failure;
    }
    return Success;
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
        case TCommandAction::ShowHelp: {
            TStandardOutput output;
            output.Write(HelpText());
            return Success;
        }
        case TCommandAction::ShowVersion: {
            TStandardOutput output;
            output.Write(std::string(ProgramName) + " (Quorvane) " QUORVANE_VERSION "\n");
            return Success;
        }
        case TCommandAction::Check:
            return Check(line);
        case TCommandAction::Convert:
            return Convert(line);
        }
    } catch (const ELinkConversionError& failure) {
        // Only the check and the search for the next number fail outside a run.
        Report(Locate(line, { failure.Kind(), failure.what(), failure.Line() }));
    } catch (const std::exception& failure) {
        Report(failure.what());
    }
    return Failure;
}
