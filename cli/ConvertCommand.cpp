#include "cli/ConvertCommand.h"

#include "cli/CommandLine.h"
#include "cli/CommandReport.h"
#include "cli/ConsoleRunEvents.h"
#include "conversion/run/InputFormat.h"
#include "conversion/list/LinkListCheck.h"
#include "conversion/pieces/CheckInPieces.h"
#include "conversion/run/RunConversion.h"
#include "cli/SiteCommand.h"
#include "conversion/scan/ScanKernel.h"
#include "conversion/list/LinkWarnings.h"
#include "platform/Translation.h"

namespace {

// A plain run places no link by its folder: none is left out for its folder.
TRunRequest RunRequestOf(const TCommandLine& line)
{
    return {
        .Values = { .EntryDate = line.EntryDate, .Category = line.Category, .ContactName = line.ContactName,
            .ContactEmail = line.ContactEmail },
        .InputPath = line.InputPath,
        .MakeLinkSource = LinkSourceMaker(line.InputFormat, TFolderUse::Unused),
        .LinksDbPath = line.LinksDbPath,
        .LineEnd = line.LineEnd.value_or(TLineEnd::CrLf),
        .Pieces = { .Threads = line.Jobs.value_or(0) },
    };
}

int Check(const TCommandLine& line)
{
    std::unique_ptr<TLinkSource> source = RunRequestOf(line).MakeLinkSource();
    TLinkSource& reader = *source;
    reader.Open([&line] { return OpenRunInput(RunRequestOf(line)); });
    TCheckSummary summary;
    try {
        TAddressQuotes quotes = AddressQuotesOf(reader);
        summary = CheckLinkListInPieces(
            reader, PieceReadingFor(RunRequestOf(line), reader),
            [&](const ELinkConversionError& problem) {
                Report(Locate(line, { problem.Kind(), problem.what(), problem.Line() }));
            },
            [quotes](const TLinkText& link) { return WarningsOfLink(link, quotes); },
            [&](int64_t anchorLine, const std::string& warning) {
                Report(InputName(line) + ":" + std::to_string(anchorLine) + ": " + warning);
            });
    } catch (const ELinkConversionError&) {
        // A file of bookmarks that are all left out holds no link.
        ReportLeftOut(line, reader.LeftOut());
        throw;
    }
    ReportWarnings(line, reader.Warnings());
    ReportLeftOut(line, reader.LeftOut());
    std::string leftOut = reader.LeftOut().Count > 0
        ? Substitute(_(", left out: %1"), { LeftOutByKind(reader.LeftOut()) })
        : "";
    Report(InputName(line) + ": " + Counted(P_("%1 link", "%1 links", summary.Links), summary.Links) + ", "
        + Counted(P_("%1 malformed pair", "%1 malformed pairs", summary.MalformedPairs), summary.MalformedPairs)
        + leftOut);
    return summary.MalformedPairs == 0 ? Success : Failure;
}

int Convert(const TCommandLine& line)
{
    TPlainRunPlan plan(*line.StartNumber,
        line.StartAfterLargest() ? TNumbering::AfterLargestInLinksDb : TNumbering::AfterStartNumber);

    TStandardOutput output;
    TConsoleRunEvents events(output, line.Quiet ? TLogOutput::Omitted : TLogOutput::Printed,
        StandardOutputIsTerminal() ? TLogBytes::ControlBytesEscaped : TLogBytes::AsTheyAre);
    RunConversion(RunRequestOf(line), plan, events);
    output.Flush();
    const TRunSummary& summary = events.Summary();
    ReportWarnings(line, summary.Warnings);
    if (!summary.Succeeded())
        return ReportFailedRun(line, summary);
    Report(RecordsAppended(summary, line.LinksDbPath));
    // A plain run names no entry it left out, but says how many it did.
    if (summary.LeftOut.Count > 0)
        Report(InputName(line) + ": " + Substitute(_("left out: %1"), { LeftOutByKind(summary.LeftOut) }));
    // Every record is in: a failure status would invite a second run, which
    // would append them all again.
    if (!events.LogFailure().empty())
        Report(Substitute(_("standard output: %1: the log is incomplete, but every record was appended"),
            { events.LogFailure() }));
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
    Report(Substitute(_("standard output: %1"), { output.Failure() }));
    return Failure;
}

}

int RunConvertCommand(const std::vector<std::string>& arguments)
{
    // Declared outside the first try because the second uses it. Parsing has a try of its own so
    // that a usage error gives status 2 and a later failure 1.
    TCommandLine line;
    try {
        line = ParseCommandLine(arguments);
    } catch (const EUsageError& error) {
        Report(error.what());
        WriteStandardError(std::string(_("Try 'quorvane-convert --help' for more information.")) + "\n");
        return UsageFailure;
    }
    try {
        switch (line.Action) {
        case TCommandAction::ShowHelp:
            return Show(HelpText());
        case TCommandAction::ShowVersion:
            return Show(std::string(ProgramName) + " (Quorvane) " QUORVANE_VERSION "\nbyte search: "
                + std::string(ActiveScanKernel().Name) + "\n");
        case TCommandAction::Check:
            return line.SiteFolder ? RunSiteCommand(line) : Check(line);
        case TCommandAction::Convert:
            return line.SiteFolder ? RunSiteCommand(line) : Convert(line);
        }
    } catch (const ELinkConversionError& failure) {
        // Only the check fails outside a run.
        Report(Locate(line, { failure.Kind(), failure.what(), failure.Line() }));
    } catch (const std::exception& failure) {
        Report(failure.what());
    }
    // Every action returns from the switch, so this is reached after a failure was caught and
    // reported.
    return Failure;
}
