// A run and a check of a link list read in pieces on several threads, held
// to the same run and check reading it one link at a time: the same links.db
// bytes, log lines, failure, line numbers, warnings and reports, whatever
// the chunks' size (down to one byte, so that every line crosses chunks and
// every pair is a piece), and with a window too small for any piece, so
// that every pair is read one link at a time and the pieces taken again.

#include "conversion/list/LinkListCheck.h"
#include "conversion/list/LinkWarnings.h"
#include "conversion/pieces/CheckInPieces.h"
#include "conversion/run/InputFormat.h"
#include "conversion/run/RunConversion.h"
#include "form/WindowRun.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/MemoryStream.h"
#include "testkit/ReferenceLinkListReader.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <variant>

namespace {

using namespace std::literals;

std::string Link(int n, std::string_view lineBreak = "\n")
{
    return "<a href=http://site" + std::to_string(n) + ".example/><b>Title " + std::to_string(n) + "</b></a>"
        + std::string(lineBreak) + "About " + std::to_string(n) + "<br>" + std::string(lineBreak);
}

// `count` links, each ending with its line break.
std::string Links(int from, int count, std::string_view lineBreak = "\n")
{
    std::string list;
    for (int n = from; n < from + count; ++n)
        list += Link(n, lineBreak);
    return list;
}

// A run's events as the window logs them, its log lines kept in order.
class TKeptRun final : public TRunEvents {
public:
    void Started() override { }
    void LinkRead(const TLinkText& link) override
    {
        for (std::string_view value : { link.Url, link.Title, link.Description })
            LogLines.emplace_back(value);
    }
    const TLinkLogWords* LogWords() const override { return &Words_; }
    void LinksLogged(std::string_view log) override
    {
        ++LogsInPieces;
        while (!log.empty()) {
            size_t lineFeed = log.find('\n');
            LogLines.emplace_back(log.substr(0, lineFeed));
            log.remove_prefix(lineFeed + 1);
        }
    }
    void Succeeded(const TRunSummary& summary) override { Summary = summary; }
    void Failed(const TRunSummary& summary) override { Summary = summary; }

    std::vector<std::string> LogLines;
    TRunSummary Summary;
    int LogsInPieces = 0;

private:
    TWindowLogWords Words_;
};

struct TRunOutcome {
    std::optional<std::string> Db;
    std::vector<std::string> LogLines;
    bool Succeeded = false;
    std::optional<TFailureKind> Kind;
    std::string Reason;
    int64_t FailureLine = 0;
    int64_t RecordsWritten = 0;
    int32_t FirstNumber = 0;
    int32_t LastNumber = 0;
    std::vector<TInputWarning> Warnings;

    bool operator==(const TRunOutcome&) const = default;
};

void PrintTo(const TRunOutcome& outcome, std::ostream* out)
{
    *out << (outcome.Succeeded ? "succeeded" : "failed at line " + std::to_string(outcome.FailureLine) + ": " + outcome.Reason)
         << ", " << outcome.RecordsWritten << " records, " << outcome.LogLines.size() << " log lines, "
         << outcome.Warnings.size() << " warnings, links.db " << outcome.Db.value_or("missing").size() << " bytes:\n"
         << outcome.Db.value_or("").substr(0, 400);
}

// How a row's run is set up besides its list.
struct TRunSetting {
    TInputFormat Format = TInputFormat::LinkList;
    std::string StartNumber = "0";
    TNumbering Numbering = TNumbering::AfterStartNumber;
    std::optional<std::string> DbBefore;
    // Writes to links.db fail once this many bytes have gone in.
    std::optional<size_t> WriteRoom;
    bool ListUnreadable = false;
    // Read from standard input, which the run's own thread reads.
    bool FromStandardInput = false;
};

struct TRead {
    TRunOutcome Outcome;
    int LogsInPieces = 0;
};

TRead RunList(const std::string& list, const TRunSetting& setting, const TPieceReading& pieces)
{
    TMemoryFileSystem files;
    files.WriteFile("list.html", list);
    if (setting.FromStandardInput)
        files.StandardInput = list;
    if (setting.DbBefore)
        files.WriteFile("links.db", *setting.DbBefore);
    if (setting.WriteRoom)
        files.FailWriteAfter("links.db", *setting.WriteRoom, "No space left on device");
    if (setting.ListUnreadable)
        files.FailRead("list.html", "Input/output error");
    TRunRequest request {
        .Values = { .EntryDate = "2001-02-01", .Category = "Web|Source", .ContactName = "Name", .ContactEmail = "e@x" },
        .InputPath = setting.FromStandardInput ? "-" : "list.html",
        .MakeLinkSource = LinkSourceMaker(setting.Format, TFolderUse::Unused),
        .FileSystem = &files,
        .Pieces = pieces,
    };
    TPlainRunPlan plan(setting.StartNumber, setting.Numbering);
    TKeptRun events;
    RunConversion(request, plan, events);
    const TRunSummary& summary = events.Summary;
    TRunOutcome outcome { .Db = files.FileBytes("links.db"), .LogLines = events.LogLines, .Succeeded = summary.Succeeded(),
        .RecordsWritten = summary.RecordsWritten, .FirstNumber = summary.FirstNumber, .LastNumber = summary.LastNumber,
        .Warnings = summary.Warnings };
    if (summary.Failure) {
        outcome.Kind = summary.Failure->Kind;
        outcome.Reason = summary.Failure->Reason;
        outcome.FailureLine = summary.Failure->Line;
    }
    return { outcome, events.LogsInPieces };
}

// A check's reports in the order given, the summary, the warnings and what
// ended it.
struct TCheckOutcome {
    std::vector<std::string> Reports;
    TCheckSummary Summary;
    std::vector<TInputWarning> Warnings;
    std::string Failure;

    bool operator==(const TCheckOutcome& other) const
    {
        return Reports == other.Reports && Summary.Links == other.Summary.Links
            && Summary.MalformedPairs == other.Summary.MalformedPairs && Warnings == other.Warnings
            && Failure == other.Failure;
    }
};

void PrintTo(const TCheckOutcome& outcome, std::ostream* out)
{
    *out << outcome.Summary.Links << " links, " << outcome.Summary.MalformedPairs << " malformed, "
         << outcome.Reports.size() << " reports, failure \"" << outcome.Failure << "\"";
    for (const std::string& report : outcome.Reports)
        *out << "\n  " << report;
}

std::string Described(const ELinkConversionError& problem)
{
    return std::to_string(problem.Line()) + ": " + problem.what();
}

TCheckOutcome CheckList(const std::string& list, TInputFormat format, const std::optional<TPieceReading>& pieces)
{
    std::unique_ptr<TLinkSource> source = LinkSourceMaker(format, TFolderUse::Unused)();
    source->Open([&] { return std::make_unique<TMemorySource>(list); });
    TCheckOutcome outcome;
    TProblemReport problem = [&](const ELinkConversionError& found) { outcome.Reports.push_back("problem " + Described(found)); };
    TAddressQuotes quotes = AddressQuotesOf(*source);
    try {
        if (pieces) {
            outcome.Summary = CheckLinkListInPieces(
                *source, *pieces, problem, [quotes](const TLinkText& link) { return WarningsOfLink(link, quotes); },
                [&](int64_t line, const std::string& finding) {
                    outcome.Reports.push_back(std::to_string(line) + ": " + finding);
                });
        } else {
            outcome.Summary = CheckLinkList(*source, problem, [&](const TLinkText& link, int64_t line) {
                for (const std::string& finding : WarningsOfLink(link, quotes))
                    outcome.Reports.push_back(std::to_string(line) + ": " + finding);
            });
        }
    } catch (const ELinkConversionError& failure) {
        outcome.Failure = Described(failure);
    }
    outcome.Warnings = source->Warnings();
    return outcome;
}

struct TPiecesCase {
    const char* Name;
    std::string List;
    TRunSetting Setting = {};
    // Lines up to a MiB long: chunks of a few bytes would take too long.
    bool LongLines = false;
};

const std::string Long5000(5000, 'L');
const std::string OverTheCap(MaxLineLength + 1, 'C');

const std::vector<TPiecesCase>& Cases()
{
    static const std::vector<TPiecesCase> cases = {
        { "WellFormed", Links(1, 40) },
        { "WithoutFinalLineBreak", Links(1, 39) + Link(40).substr(0, Link(40).size() - 1) },
        { "CrLf", Links(1, 40, "\r\n") },
        { "CrLfEndingAtACrBeforeTheEnd", Links(1, 30, "\r\n") + "\r" },
        { "LoneCarriageReturns", Links(1, 10) + "<a href=http://a/><b>Ti\rtle</b></a>\nD\r<br>\n" + Links(11, 10)
                + "<a href=http://b/>\r<b>B</b></a>\nD<br>\n" },
        { "CtrlZEndsTheList", Links(1, 20) + "<a href=http://x/><b>Cut\x1A</b></a>\nD<br>\n" + Links(21, 20) },
        { "CtrlZAtALineStart", Links(1, 20) + "\x1A" + "garbage\n\n" },
        { "ZeroBytes", Links(1, 5) + "<a href=http://z/><b>Ze\0ro</b></a>\nAb\0out<br>\n"s + Links(6, 5) },
        { "MalformedPairInTheMiddle", Links(1, 20) + "<a href=https://x/><b>X</b></a>\nD<br>\n" + Links(21, 20) },
        { "BoldTagMissing", Links(1, 20) + "<a href=http://x/>X</a>\nD<br>\n" + Links(21, 20) },
        { "DescriptionMissingShiftsThePairs", Links(1, 12) + "<a href=http://lost/><b>Lost</b></a>\n" + Links(13, 12)
                + "no anchor\n" + Links(25, 12) },
        { "MalformedPairsBackToBack", Links(1, 5) + "x\nhttp:// <b>y\nz\n" + Links(6, 5) + "a\nb\n" + Links(11, 5) },
        { "BlankLinesInTheMiddle", Links(1, 20) + "\n\n \t\n" + Links(21, 20) },
        { "BlankLinesAtTheEnd", Links(1, 20) + "\n\n \t\n" },
        { "BlankLinesFirst", "\n\n" + Links(1, 10) },
        { "OnlyBlankLines", "\n \n\t\n" },
        { "Empty", "" },
        { "EndsAfterAnAnchorLine", Links(1, 20) + "<a href=http://last/><b>Last</b></a>\n" },
        { "LinesLongerThanAChunk", Links(1, 3) + "<a href=http://long/><b>" + Long5000 + "</b></a>\n" + Long5000 + "<br>\n"
                + Links(4, 3) },
        { "FindingsInLinks", Links(1, 8) + "<a href=\"http://q/\"><b>T ~~ t</b></a>\nD``<br>\n" + Links(9, 8) },
        { "NumberedFromTheStartNumber", Links(1, 20), { .StartNumber = "2147483640" } },
        { "NumberedAfterTheLargestInLinksDb", Links(1, 20),
            { .Numbering = TNumbering::AfterLargestInLinksDb, .DbBefore = "41|Old|http://old/||||||||0|No|No|0|0|Yes||No\r\n" } },
        { "LinksDbEndingInsideALine", Links(1, 20), { .DbBefore = "1|unfinished" } },
        { "DiskFullsUpMidway", Links(1, 40), { .WriteRoom = 1500 } },
        { "DiskFullFromTheStart", Links(1, 40), { .WriteRoom = 0 } },
        { "ListUnreadable", Links(1, 40), { .ListUnreadable = true } },
        { "FromStandardInput", Links(1, 40, "\r\n"), { .FromStandardInput = true } },
        { "MalformedFromStandardInput", Links(1, 20) + "x\ny\n" + Links(21, 20), { .FromStandardInput = true } },
        { "RecognizedAsAList", Links(1, 20), { .Format = TInputFormat::Recognized } },
        { "RecognizedListWithBookmarkTags", "<DT><A HREF=x>\n" + Links(1, 20), { .Format = TInputFormat::Recognized } },
        { "LineOverTheCap", Links(1, 3) + "<a href=http://c/><b>" + OverTheCap + "</b></a>\nD<br>\n" + Links(4, 3), {}, true },
        { "DescriptionOverTheCapSkippedByACheck", Links(1, 3) + "no anchor\n" + OverTheCap + "\n" + Links(4, 3), {}, true },
    };
    return cases;
}

std::vector<TPieceReading> PieceReadings(bool longLines)
{
    std::vector<TPieceReading> readings;
    for (size_t chunk : { size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), size_t(4096), TPieceReading::DefaultChunkSize }) {
        if (longLines && chunk < 4096)
            continue;
        readings.push_back({ .Threads = 3, .ChunkSize = chunk, .PiecesFrom = 0 });
    }
    // The list's start read one link at a time, the rest in pieces.
    readings.push_back({ .Threads = 3, .ChunkSize = 64, .PiecesFrom = 150 });
    readings.push_back({ .Threads = 2, .ChunkSize = 3, .PiecesFrom = 1000 });
    // No piece fits: each pair is read one link at a time.
    readings.push_back({ .Threads = 2, .ChunkSize = 16, .PiecesFrom = 0, .Window = 40 });
    // A check's list read on a thread of its own, as a regular file is.
    for (size_t chunk : { size_t(1), size_t(7), size_t(4096) })
        readings.push_back({ .Threads = 3, .ChunkSize = chunk, .PiecesFrom = 0, .ReadOnOwnThread = true });
    readings.push_back({ .Threads = 2, .ChunkSize = 16, .PiecesFrom = 0, .Window = 40, .ReadOnOwnThread = true });
    return readings;
}

std::string NameOf(const TPieceReading& reading)
{
    return "chunks of " + std::to_string(reading.ChunkSize) + " bytes, pieces from " + std::to_string(reading.PiecesFrom)
        + ", window " + std::to_string(reading.Window) + (reading.ReadOnOwnThread ? ", read on a thread of its own" : "");
}

TEST(ListInPieces, RunWritesWhatTheRunOfOneLinkAtATimeWrites)
{
    for (const TPiecesCase& row : Cases()) {
        SCOPED_TRACE(row.Name);
        const TRead single = RunList(row.List, row.Setting, { .Threads = 1 });
        for (const TPieceReading& reading : PieceReadings(row.LongLines)) {
            SCOPED_TRACE(NameOf(reading));
            TRead inPieces = RunList(row.List, row.Setting, reading);
            EXPECT_EQ(inPieces.Outcome, single.Outcome);
        }
    }
}

TEST(ListInPieces, CheckReportsWhatTheCheckOfOneLinkAtATimeReports)
{
    for (const TPiecesCase& row : Cases()) {
        SCOPED_TRACE(row.Name);
        const TCheckOutcome single = CheckList(row.List, row.Setting.Format, std::nullopt);
        for (const TPieceReading& reading : PieceReadings(row.LongLines)) {
            SCOPED_TRACE(NameOf(reading));
            EXPECT_EQ(CheckList(row.List, row.Setting.Format, reading), single);
        }
    }
}

// A line over the cap ends the reading wherever the reads of the list fall:
// also where its LF comes in the read that takes it over the cap, as the
// reference model reads it. A check passes over such a line as a malformed
// pair's description, and reads no link after it.
TEST(ListInPieces, LineOverTheCapEndsTheReadingWhereverTheReadsFall)
{
    const std::string list = Links(1, 3) + "no anchor\n" + OverTheCap + "\n" + Links(4, 3);
    auto check = [&](const TLinkSourceMaker& makeSource, size_t pieceSize) {
        std::unique_ptr<TLinkSource> source = makeSource();
        source->Open([&] { return std::make_unique<TMemorySource>(list, pieceSize); });
        std::vector<int64_t> problems;
        TCheckSummary summary
            = CheckLinkList(*source, [&](const ELinkConversionError& problem) { problems.push_back(problem.Line()); });
        return std::make_tuple(summary.Links, summary.MalformedPairs, problems);
    };
    const auto model = check([] { return std::make_unique<TReferenceLinkListReader>(); }, SIZE_MAX);
    EXPECT_EQ(model, std::make_tuple(int64_t(3), int64_t(1), std::vector<int64_t> { 7 }));
    for (size_t pieceSize : { size_t(1000), size_t(4096), size_t(32768), size_t(50000), SIZE_MAX }) {
        SCOPED_TRACE("reads of " + std::to_string(pieceSize) + " bytes");
        EXPECT_EQ(check(MakeLinkListReader, pieceSize), model);
    }
}

}
