#include "cli/SiteCommand.h"

#include "cli/CommandReport.h"
#include "cli/ConsoleRunEvents.h"
#include "conversion/run/InputFormat.h"
#include "conversion/lines/InputSource.h"
#include "conversion/run/StartNumber.h"
#include "directory/Categories.h"
#include "directory/DirectoryDate.h"
#include "directory/SiteError.h"
#include "directory/SiteImport.h"
#include "directory/TextEncoding.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/StandardStreams.h"
#include "platform/StopSignals.h"
#include "platform/SystemFileSystem.h"
#include "platform/SystemText.h"
#include "platform/Translation.h"

#include <charconv>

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
                + Substitute(_("cannot keep standard input for the two readings: %1"), { failure.Reason() }));
        }
        Path_ = Spooled_;
        try {
            FileSystem_.SpoolStandardInput(Spooled_);
        } catch (const EFileError& failure) {
            // The destructor does not run for an object that was never made.
            FileSystem_.RemoveFile(Spooled_);
            if (failure.Failure() == TFileFailure::ReadFailed)
                throw ELinkConversionError(TFailureKind::InputReadFailed, failure.Reason());
            throw ESiteFileError(Spooled_ + ": "
                + Substitute(_("cannot keep standard input for the two readings: %1"), { failure.Reason() }));
        }
    }
    ~TReadableTwice()
    {
        if (!Spooled_.empty())
            FileSystem_.RemoveFile(Spooled_);
    }
    TReadableTwice(const TReadableTwice&) = delete;
    TReadableTwice& operator=(const TReadableTwice&) = delete;

    // The file the list is read from: INPUT, or standard input's copy.
    const std::string& Path() const { return Path_; }

private:
    TFileSystem& FileSystem_;
    std::string Path_;
    std::string Spooled_;
};

// Starts from the files FindSiteFiles names for the folder and replaces those an option gives.
// SiteFolder must hold a value.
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
    if (!line.StartNumber || line.StartAfterLargest())
        return std::nullopt;
    try {
        return ParseStartNumber(*line.StartNumber);
    } catch (const ELinkConversionError& failure) {
        throw ESiteError(failure.what());
    }
}

// Empty means the option was not given; an unknown name throws instead, and `option` tells the
// user which of the two encoding options was wrong.
std::optional<TEncoding> EncodingOf(const std::optional<std::string>& name, const char* option)
{
    if (!name)
        return std::nullopt;
    if (std::optional<TEncoding> encoding = EncodingNamed(*name))
        return encoding;
    throw ESiteError(Substitute(_("%1 takes cp949 or utf-8, not '%2'"), { option, *name }));
}

std::chrono::milliseconds BuildWaitOf(const TCommandLine& line)
{
    if (!line.BuildWait)
        return std::chrono::minutes(10);
    const std::string& text = *line.BuildWait;
    int64_t seconds = -1;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be a number: "90" gives 90 seconds, while "90s" stops at the "s" and is
    // refused, as are "", "-1" and a number too large for int64_t.
    if (error != std::errc() || stop != text.data() + text.size() || seconds < 0 || seconds > 86400)
        throw ESiteError(Substitute(_("--build-wait takes seconds, 0 to 86400, not '%1'"), { text }));
    return std::chrono::seconds(seconds);
}

TSiteImportRequest ImportOf(const TCommandLine& line, TFileSystem& fileSystem)
{
    TSiteImportRequest import;
    import.FileSystem = &fileSystem;
    import.Files = SiteFilesOf(line, fileSystem);
    import.StartNumber = StartNumberOf(line);
    // Without --date, the day of the import by the calendar of its file system.
    import.Values = { .EntryDate = line.DateGiven ? line.EntryDate : TodayAsDirectoryDate(fileSystem),
        .Category = line.Category, .ContactName = line.ContactName, .ContactEmail = line.ContactEmail };
    import.MakeLinkSource = LinkSourceMaker(line.InputFormat);
    import.Placement.FolderCategories = line.FolderCategories;
    import.Placement.SpacesAsUnderscores = line.FolderSpacesAsUnderscores;
    for (const auto& [folder, category] : line.FolderMappings)
        import.Placement.FolderMappings.push_back({ folder, category });
    import.Placement.RootFolders = line.RootFolders;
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
    // The list may be in any encoding the system converts; links.db only in
    // one of the directory's.
    if (line.InputEncoding && !EncodingNamed(*line.InputEncoding) && KnowsCharset(*line.InputEncoding))
        import.InputCharset = line.InputEncoding;
    else if (line.InputEncoding && !EncodingNamed(*line.InputEncoding))
        throw ESiteError(Substitute(_("--input-encoding takes an encoding this system converts (utf-8, cp949, "
                                      "windows-1252, iso-8859-1, ...), not '%1'"),
            { *line.InputEncoding }));
    else
        import.InputEncoding = EncodingOf(line.InputEncoding, "--input-encoding");
    import.ValuesEncoding = SystemTextEncoding();
    import.ValuesLocale = SystemTextEncodingName();
    import.PageBuildWait = BuildWaitOf(line);
    return import;
}

// `more` is P_("and %1 more ...") of the kind of finding.
void ReportFindings(const TCommandLine& line, const TSiteFindings& findings, const char* (*more)(int64_t))
{
    // A finding whose Line is 0 belongs to no input line and is shown without the name and number
    // in front.
    for (const TSiteFinding& finding : findings.First)
        Report(finding.Line > 0 ? InputName(line) + ":" + std::to_string(finding.Line) + ": " + finding.Text
                                : finding.Text);
    // Count is the total and First may hold fewer: with a Count of 25 and 20 held, the closing
    // line speaks of 5 more.
    int64_t beyond = findings.Count - static_cast<int64_t>(findings.First.size());
    if (beyond > 0)
        Report(Counted(more(beyond), beyond));
}

// A function rather than a string, since the plural form depends on a number that ReportFindings
// works out. %1 is left in place for Counted to fill.
const char* MoreProblems(int64_t count)
{
    return P_("and %1 more problem", "and %1 more problems", count);
}

const char* MoreSkipped(int64_t count)
{
    return P_("and %1 more skipped", "and %1 more skipped", count);
}

const char* MoreWarnings(int64_t count)
{
    return P_("and %1 more warning", "and %1 more warnings", count);
}

// Says what the check found; true when the list may be written.
bool ReportCheck(const TCommandLine& line, const TSiteCheck& check)
{
    ReportFindings(line, check.Problems, MoreProblems);
    if (!check.Problems.Empty()) {
        Report(line.Action == TCommandAction::Check
                ? InputName(line) + ": "
                    + Counted(P_("%1 problem", "%1 problems", check.Problems.Count), check.Problems.Count)
                : std::string(_("nothing was written")));
        return false;
    }
    ReportFindings(line, check.Skipped, MoreSkipped);
    ReportLeftOut(line, check.LeftOut);
    if (line.Action == TCommandAction::Check && !check.RootFolders.empty()) {
        std::string names;
        for (const std::string& root : check.RootFolders)
            names += (names.empty() ? "\"" : ", \"") + root + "\"";
        // TRANSLATORS: %1 the folders' names, each in quotes, as "Bookmarks bar", "Other bookmarks".
        Report(InputName(line) + ": " + Substitute(_("taken as the browser's root folders, their links' "
                                                     "categories the folder paths below them: %1"),
                                            { names }));
    }
    ReportFindings(line, check.Warnings, MoreWarnings);
    if (check.LinksToWrite == 0)
        Report(InputName(line) + ": " + _("every link is in the directory already; nothing to write"));
    return check.LinksToWrite > 0;
}


// Every id held twice in links.db and validate.db, with what to do.
int ReportCollisions(const TSettledImport& import, const TSiteResult& result)
{
    for (const TIdCollision& collision : result.Collisions) {
        std::string holders;
        for (const TIdCollision::THolder& holder : collision.Holders)
            // TRANSLATORS: one of the records that hold an id, %1 its address, %2 links.db or validate.db.
            holders += (holders.empty() ? "" : ", ")
                + Substitute(_("\"%1\" in %2"), { ShownInMessage(holder.Url), holder.File });
        // TRANSLATORS: %1 the id, %2 the records, as "http://a.example/" in data/links.db, "http://b.example/" in
        // data/validate.db.
        Report(Substitute(_("id %1 is held by more than one record: %2"), { std::to_string(collision.Id), holders }));
    }
    if (result.CollisionCount == 0)
        return Success;
    int64_t beyond = result.CollisionCount - static_cast<int64_t>(result.Collisions.size());
    if (beyond > 0)
        Report(Counted(P_("and %1 more id held twice", "and %1 more ids held twice", beyond), beyond));
    Report(Substitute(_("give all but one record of each a new id: a pending one by deleting it in the directory's "
                        "validation and adding it again, one in %1 by the directory's admin (%2 now holds %3)"),
        { import.Files.LinksDb, import.Files.IdFile, std::to_string(result.IdFileValue.value_or(0)) }));
    return Failure;
}

// The records of the import that a rewrite of links.db took out: written
// again, or no longer there as written.
void ReportLost(const TSettledImport& import, const TSiteResult& result)
{
    if (result.PutBack > 0)
        Report(Counted(P_("%1 record of the import that a rewrite of links.db took out was written again",
                           "%1 records of the import that a rewrite of links.db took out were written again",
                           result.PutBack),
            result.PutBack));
    if (result.LostToRewrite == 0)
        return;
    for (int32_t id : result.NotAsWritten)
        // TRANSLATORS: %1 the id, %2 links.db.
        Report(Substitute(_("id %1 is in %2 cut short or changed, not as the import wrote it"),
            { std::to_string(id), import.Files.LinksDb }));
    Report(_("run the same command again with --skip-duplicates to write what is missing"));
}

int ReportWritten(const TCommandLine& line, const TSettledImport& import, const TSiteResult& result)
{
    int status = Success;
    if (!result.Run.Succeeded())
        status = ReportFailedRun(line, result.Run);
    else
        // TRANSLATORS: %1 records, %2 their ids, as "42 to 44", %3 links.db, %4 its encoding, %5 the id file,
        // %6 the id it holds.
        Report(Substitute(P_("%1 record (%2) appended to %3 (%4); %5 now holds %6; rebuild the directory's pages to "
                             "show them",
                              "%1 records (%2) appended to %3 (%4); %5 now holds %6; rebuild the directory's pages "
                              "to show them",
                              result.Run.RecordsWritten),
            { std::to_string(result.Run.RecordsWritten), RecordNumbers(result.Run), import.Files.LinksDb,
                NameOf(import.Encoding), import.Files.IdFile,
                std::to_string(result.IdFileValue.value_or(result.Run.LastNumber)) }));
    ReportLost(import, result);
    if (result.IdFileNobodysNumber)
        // TRANSLATORS: %1 the id file, %2 the number it held, %3 the number it holds now.
        Report(Substitute(_("%1 held %2, a number neither the import nor the directory's add form gave (the form's "
                            "shorter number written over the import's); it holds %3 again"),
            { import.Files.IdFile, std::to_string(*result.IdFileNobodysNumber),
                std::to_string(result.IdFileValue.value_or(0)) }));
    if (ReportCollisions(import, result) != Success)
        status = Failure;
    if (result.LookAgainFailure) {
        Report(*result.LookAgainFailure + ": "
            + Substitute(_("links.db, the id file and the pending links could not be looked at again after the "
                           "writing; make sure %1 holds at least %2 and look for the records in %3"),
                { import.Files.IdFile, std::to_string(result.IdFileValue.value_or(result.Run.LastNumber)),
                    import.Files.LinksDb }));
        status = Failure;
    }
    return status;
}

// An import as the command line shows it: the log of its links on standard
// output, the rest on standard error as it comes.
class TSiteConsoleEvents final : public TSiteEvents {
public:
    TSiteConsoleEvents(const TCommandLine& line, TStandardOutput& output)
        : Line_(line)
        , Run_(output, line.Quiet ? TLogOutput::Omitted : TLogOutput::Printed,
              StandardOutputIsTerminal() ? TLogBytes::ControlBytesEscaped : TLogBytes::AsTheyAre)
    {
    }

    void Started() override { Run_.Started(); }
    void LinkRead(const TLinkText& link) override { Run_.LinkRead(link); }
    void Succeeded(const TRunSummary& summary) override { Run_.Succeeded(summary); }
    void Failed(const TRunSummary& summary) override { Run_.Failed(summary); }
    void Waiting(const std::string& text) override { Report(text); }
    void Checked(const TSiteCheck& check) override { ReportCheck(Line_, check); }
    void Ended(const TSiteResult& result) override { Result = result; }

    TSiteResult Result;

private:
    const TCommandLine& Line_;
    TConsoleRunEvents Run_;
};

int Write(const TCommandLine& line, const TSettledImport& import)
{
    TStandardOutput output;
    TSiteConsoleEvents events(line, output);
    const TSiteResult& result = events.Result;
    try {
        ImportIntoSite(import, events);
    } catch (const ESiteError& failure) {
        output.Flush();
        Report(failure.what());
        Report(_("nothing was written"));
        return Failure;
    }
    output.Flush();
    if (!result.Written)
        return result.Check.Problems.Empty() ? Success : Failure;
    int status = ReportWritten(line, import, result);
    if (!output.Failure().empty())
        Report(Substitute(_("standard output: %1: the log is incomplete, but every record was appended"),
            { output.Failure() }));
    return status;
}

// The check's summary for each shape it takes, each sentence whole, so that a
// translation orders it as its language does; the form follows the links read.
const char* CheckSummary(bool leftOut, bool skipped, bool oneId, int64_t read)
{
    if (oneId && leftOut && skipped)
        // TRANSLATORS: in the check's summaries, %1 the links read, %2 the entries left out by kind, as "2
        // separators, 1 link of another scheme than http and https", %3 the links skipped, %4 the first id
        // written, %5 the last, %6 the links written.
        return P_("%1 link read, left out: %2, %3 skipped; 1 link would be written as id %4",
            "%1 links read, left out: %2, %3 skipped; 1 link would be written as id %4", read);
    if (oneId && leftOut)
        // TRANSLATORS: as the summary before.
        return P_("%1 link read, left out: %2; 1 link would be written as id %4",
            "%1 links read, left out: %2; 1 link would be written as id %4", read);
    if (oneId && skipped)
        // TRANSLATORS: as the summary before.
        return P_("%1 link read, %3 skipped; 1 link would be written as id %4",
            "%1 links read, %3 skipped; 1 link would be written as id %4", read);
    if (oneId)
        // TRANSLATORS: as the summary before.
        return P_("%1 link read; 1 link would be written as id %4", "%1 links read; 1 link would be written as id %4",
            read);
    if (leftOut && skipped)
        // TRANSLATORS: as the summary before.
        return P_("%1 link read, left out: %2, %3 skipped; %6 links would be written as ids %4 to %5",
            "%1 links read, left out: %2, %3 skipped; %6 links would be written as ids %4 to %5", read);
    if (leftOut)
        // TRANSLATORS: as the summary before.
        return P_("%1 link read, left out: %2; %6 links would be written as ids %4 to %5",
            "%1 links read, left out: %2; %6 links would be written as ids %4 to %5", read);
    if (skipped)
        // TRANSLATORS: as the summary before.
        return P_("%1 link read, %3 skipped; %6 links would be written as ids %4 to %5",
            "%1 links read, %3 skipped; %6 links would be written as ids %4 to %5", read);
    // TRANSLATORS: as the summary before.
    return P_("%1 link read; %6 links would be written as ids %4 to %5",
        "%1 links read; %6 links would be written as ids %4 to %5", read);
}

int Check(const TCommandLine& line, const TSettledImport& import)
{
    TSiteCheck check = CheckSiteImport(import);
    if (!ReportCheck(line, check))
        return check.Problems.Empty() ? Success : Failure;
    int64_t read = static_cast<int64_t>(check.Links.size());
    int64_t first = check.FirstId, last = check.FirstId + check.LinksToWrite - 1;
    Report(InputName(line) + ": "
        + Substitute(CheckSummary(check.LeftOut.Count > 0, check.Skipped.Count > 0, first == last, read),
            { std::to_string(read), LeftOutByKind(check.LeftOut), std::to_string(check.Skipped.Count),
                std::to_string(first), std::to_string(last), std::to_string(check.LinksToWrite) }));
    return Success;
}

}

int RunSiteCommand(const TCommandLine& given)
{
    TCommandLine line = given;
    TStopSignals signals;
    TFileSystem& fileSystem = SystemFileSystem();
    std::optional<TReadableTwice> input;
    std::optional<TSettledImport> import;
    try {
        TSiteImportRequest request = ImportOf(line, fileSystem);
        line.LinksDbPath = request.Files.LinksDb;
        input.emplace(line, signals, fileSystem);
        request.InputPath = input->Path();
        request.HoldStops = [&] { signals.Hold(); };
        request.StopRequested = [&] { return signals.Recorded() != 0; };
        import.emplace(request);
        RefuseValuesTheSiteRejects(*import);
    } catch (const ESiteFileError& error) {
        Report(error.what());
        return Failure;
    } catch (const ESiteError& error) {
        Report(error.what());
        return UsageFailure;
    }
    int status = Failure;
    try {
        status = line.Action == TCommandAction::Check ? Check(line, *import) : Write(line, *import);
    } catch (const ESiteError& error) {
        Report(error.what());
    }
    if (signals.Recorded() != 0) {
        input.reset();
        signals.EndByRecorded();
    }
    return status;
}
