#include "cli/SiteCommand.h"

#include "cli/CommandReport.h"
#include "cli/ConsoleRunEvents.h"
#include "cli/StandardStreams.h"
#include "cli/StopSignals.h"
#include "cli/SystemText.h"
#include "conversion/InputFormat.h"
#include "conversion/InputSource.h"
#include "conversion/StartNumber.h"
#include "directory/SiteError.h"
#include "directory/SiteImport.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/SystemFileSystem.h"

#include <charconv>
#include <cstdio>

namespace {

// Standard input, which can be read once only, kept in a file of its own for
// the check and the writing; a named INPUT is opened afresh for each.
class TReadableTwice {
public:
    // A signal while standard input is copied removes the copy.
    TReadableTwice(const TCommandLine& line, TStopSignals& signals, TFileSystem& fileSystem)
        : FileSystem_(fileSystem)
        , Path_(line.InputPath)
    {
        if (line.InputPath != "-")
            return;
        try {
            Spooled_ = signals.MakeRemovedOnStop([&] { return FileSystem_.CreateSpoolFile(); });
        } catch (const EFileError& failure) {
            throw ESiteError((failure.Path().empty() ? "" : failure.Path() + ": ")
                + "cannot keep standard input for the two readings: " + failure.Reason());
        }
        Path_ = Spooled_;
        try {
            FileSystem_.SpoolStandardInput(Spooled_);
        } catch (const EFileError& failure) {
            if (failure.Failure() == TFileFailure::ReadFailed)
                throw ELinkConversionError(TFailureKind::InputReadFailed, failure.Reason());
            throw ESiteError(Spooled_ + ": cannot keep standard input for the two readings");
        }
    }
    ~TReadableTwice()
    {
        if (!Spooled_.empty())
            FileSystem_.RemoveFile(Spooled_);
    }
    TReadableTwice(const TReadableTwice&) = delete;
    TReadableTwice& operator=(const TReadableTwice&) = delete;

    TSourceOpener Opener() const
    {
        return [&fileSystem = FileSystem_, path = Path_] {
            return TInputSource::Open([&] { return fileSystem.OpenToRead(path, TFileKinds::Any); });
        };
    }

private:
    TFileSystem& FileSystem_;
    std::string Path_;
    std::string Spooled_;
};

TSiteFiles SiteFilesOf(const TCommandLine& line, TFileSystem& fileSystem)
{
    TSiteFiles files = FindSiteFiles(fileSystem, *line.SiteFolder);
    if (line.LinksDbGiven)
        files.LinksDb = line.LinksDbPath;
    if (line.IdFilePath)
        files.IdFile = *line.IdFilePath;
    if (line.CategoriesPath)
        files.Categories = *line.CategoriesPath;
    return files;
}

// Empty for "next" or none: after the directory's largest id.
std::optional<int32_t> StartNumberOf(const TCommandLine& line)
{
    if (!line.StartNumber || *line.StartNumber == "next")
        return std::nullopt;
    try {
        return ParseStartNumber(*line.StartNumber);
    } catch (const ELinkConversionError& failure) {
        throw ESiteError(failure.what());
    }
}

std::optional<TEncoding> EncodingOf(const std::optional<std::string>& name, const char* option)
{
    if (!name)
        return std::nullopt;
    if (std::optional<TEncoding> encoding = EncodingNamed(*name))
        return encoding;
    throw ESiteError(std::string(option) + " takes cp949 or utf-8, not '" + *name + "'");
}

std::chrono::milliseconds BuildWaitOf(const TCommandLine& line)
{
    if (!line.BuildWait)
        return std::chrono::minutes(10);
    const std::string& text = *line.BuildWait;
    int64_t seconds = -1;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || stop != text.data() + text.size() || seconds < 0 || seconds > 86400)
        throw ESiteError("--build-wait takes seconds, 0 to 86400, not '" + text + "'");
    return std::chrono::seconds(seconds);
}

TSiteImport ImportOf(const TCommandLine& line, TFileSystem& fileSystem)
{
    TSiteImport import;
    import.FileSystem = &fileSystem;
    import.Files = SiteFilesOf(line, fileSystem);
    import.StartNumber = StartNumberOf(line);
    import.Values = { "", line.InputPath, line.EntryDate, line.Category, line.ContactName, line.ContactEmail };
    import.MakeLinkSource = LinkSourceMaker(line.InputFormat);
    import.Placement.FolderCategories = line.FolderCategories;
    for (const auto& [folder, category] : line.FolderMappings)
        import.Placement.FolderMappings.push_back({ folder, category });
    import.Placement.DatesAdded = !line.DateGiven;
    import.Duplicates = line.SkipDuplicates ? TDuplicates::Skip : TDuplicates::Refuse;
    import.SkipInvalid = line.SkipInvalid;
    import.Shorten = line.Shorten;
    import.LineEnd = line.LineEnd;
    for (const auto& [column, value] : line.ColumnMappings)
        import.ColumnMappings.push_back({ column, value });
    for (const auto& [column, text] : line.ColumnTexts)
        import.ColumnTexts.push_back({ column, text });
    import.DbEncoding = EncodingOf(line.DbEncoding, "--encoding");
    import.InputEncoding = EncodingOf(line.InputEncoding, "--input-encoding");
    import.ValuesEncoding = SystemTextEncoding();
    import.ValuesLocale = SystemTextEncodingName();
    import.PageBuildWait = BuildWaitOf(line);
    import.Notice = [](const std::string& text) { Report(text); };
    return import;
}

void ReportFindings(const TCommandLine& line, const TSiteFindings& findings, std::string_view kind)
{
    for (const TSiteFinding& finding : findings.First)
        Report(finding.Line > 0 ? InputName(line) + ":" + std::to_string(finding.Line) + ": " + finding.Text
                                : finding.Text);
    if (findings.Count > static_cast<int64_t>(findings.First.size()))
        Report("and " + std::to_string(findings.Count - static_cast<int64_t>(findings.First.size())) + " more "
            + std::string(kind));
}

// Says what the check found; true when the list may be written.
bool ReportCheck(const TCommandLine& line, const TSiteCheck& check)
{
    ReportFindings(line, check.Problems, "problems");
    if (!check.Problems.Empty()) {
        Report(line.Action == TCommandAction::Check ? InputName(line) + ": "
                    + CountOf(check.Problems.Count, "problem", "problems")
                                                    : std::string("nothing was written"));
        return false;
    }
    ReportFindings(line, check.Skipped, "skipped");
    ReportLeftOut(line, check.LeftOut);
    ReportFindings(line, check.Warnings, "warnings");
    if (check.LinksToWrite == 0)
        Report(InputName(line) + ": every link is in the directory already; nothing to write");
    return check.LinksToWrite > 0;
}

std::string IdsOf(int64_t first, int64_t last)
{
    return first == last ? "id " + std::to_string(first) : "ids " + std::to_string(first) + " to " + std::to_string(last);
}

int ReportCollisions(const TSiteImport& import, const TSiteResult& result)
{
    for (const TIdCollision& collision : result.Collisions)
        Report("id " + std::to_string(collision.Id) + " is held by two records: \"" + collision.ImportedUrl + "\" in "
            + import.Files.LinksDb + " (this import) and \"" + collision.PendingUrl + "\" pending in "
            + import.Files.Validate + ", numbered by the directory's add form from the id file as it stood before");
    if (result.Collisions.empty())
        return Success;
    Report("give each pending one a new id: delete it in the directory's validation and add it again (" + import.Files.IdFile
        + " now holds " + std::to_string(result.IdFileValue.value_or(result.Run.LastNumber)) + ")");
    return Failure;
}

int ReportWritten(const TCommandLine& line, const TSiteImport& import, const TSiteResult& result)
{
    int status = Success;
    if (!result.Run.Succeeded())
        status = ReportFailedRun(line, result.Run);
    else
        Report(DescribeRecords(result.Run) + " appended to " + import.Files.LinksDb + " (" + std::string(NameOf(*import.DbEncoding))
            + "); " + import.Files.IdFile + " now holds " + std::to_string(result.IdFileValue.value_or(result.Run.LastNumber))
            + "; rebuild the directory's pages to show them");
    if (result.IdFileFailure && result.Run.RecordsWritten > 0) {
        Report(*result.IdFileFailure + ": it must hold " + std::to_string(result.Run.LastNumber)
            + " before the directory adds a link");
        status = Failure;
    }
    if (ReportCollisions(import, result) != Success)
        status = Failure;
    if (result.LookAgainFailure) {
        Report(*result.LookAgainFailure + ": the id file and the pending links could not be looked at again; make "
            "sure " + import.Files.IdFile + " holds at least " + std::to_string(result.Run.LastNumber));
        status = Failure;
    }
    return status;
}

int Write(const TCommandLine& line, const TSiteImport& import, TStopSignals& signals)
{
    TStandardOutput output;
    TConsoleRunEvents events(output, line.Quiet ? TLogOutput::Omitted : TLogOutput::Printed,
        StandardOutputIsTerminal() ? TLogBytes::ControlBytesEscaped : TLogBytes::AsTheyAre);
    TSiteImport holding = import;
    holding.HoldStops = [&] { signals.Hold(); };
    holding.StopRequested = [&] { return signals.Recorded() != 0; };
    TSiteResult result;
    try {
        result = ImportIntoSite(holding, events, [&](const TSiteCheck& check) { ReportCheck(line, check); });
    } catch (const ESiteError& failure) {
        output.Flush();
        Report(failure.what());
        Report("nothing was written");
        return Failure;
    }
    output.Flush();
    if (!result.Written)
        return result.Check.Problems.Empty() ? Success : Failure;
    int status = ReportWritten(line, import, result);
    if (!output.Failure().empty())
        Report("standard output: " + output.Failure() + ": the log is incomplete, but every record was appended");
    return status;
}

int Check(const TCommandLine& line, const TSiteImport& import)
{
    TSiteCheck check = CheckSiteImport(import);
    if (!ReportCheck(line, check))
        return check.Problems.Empty() ? Success : Failure;
    std::string read = CountOf(static_cast<int64_t>(check.Links.size()), "link", "links") + " read";
    if (check.LeftOut.Count > 0)
        read += ", " + std::to_string(check.LeftOut.Count) + " left out";
    if (check.Skipped.Count > 0)
        read += ", " + std::to_string(check.Skipped.Count) + " skipped";
    Report(InputName(line) + ": " + read + "; " + CountOf(check.LinksToWrite, "link", "links") + " would be written as "
        + IdsOf(check.FirstId, check.FirstId + check.LinksToWrite - 1));
    return Success;
}

}

int RunSiteCommand(const TCommandLine& given)
{
    TSiteImport import;
    TCommandLine line = given;
    TStopSignals signals;
    TFileSystem& fileSystem = SystemFileSystem();
    std::optional<TReadableTwice> input;
    try {
        import = ImportOf(line, fileSystem);
        line.LinksDbPath = import.Files.LinksDb;
        input.emplace(line, signals, fileSystem);
        import.OpenInput = input->Opener();
        SettleEncoding(import);
        RefuseValuesTheSiteRejects(import);
    } catch (const ESiteFileError& error) {
        Report(error.what());
        return Failure;
    } catch (const ESiteError& error) {
        Report(error.what());
        return UsageFailure;
    }
    int status = Failure;
    try {
        status = line.Action == TCommandAction::Check ? Check(line, import) : Write(line, import, signals);
    } catch (const ESiteError& error) {
        Report(error.what());
    }
    if (signals.Recorded() != 0) {
        input.reset();
        signals.EndByRecorded();
    }
    return status;
}
