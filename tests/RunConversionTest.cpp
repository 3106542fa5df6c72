#include "conversion/list/LinkListCheck.h"
#include "conversion/run/RunConversion.h"
#include "form/Form1Layout.h"
#include "form/WindowRun.h"
#include "platform/UnrepresentableText.h"

#include "testkit/MemoryFileSystem.h"
#include "testkit/MemoryStream.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;

// Ends with its own line break, so records appended after it start on a new line without an extra
// one. The row that starts with "1|unfinished" covers the opposite case.
const std::string OldRecord = "9|Old|http://old.example/||||||||0|No|No|0|0|Yes||No\r\n";

// One row of the table: the state before a run and what must be seen after it.
struct TRunCase {
    const char* Name;
    std::string StartNumber;
    // An empty string is not the same as no value: it stands for a file that exists and has no
    // bytes. The input then fails with NoLinkInInput instead of InputNotOpened.
    std::optional<std::string> Input;      // empty: no input file
    std::optional<std::string> DbBefore;   // empty: no links.db
    std::vector<std::string> ExpectedCalls;
    std::optional<std::string> ExpectedDb; // empty: no links.db afterwards
    // No value means that the run must succeed; the test derives its expectation for Succeeded()
    // from that.
    std::optional<TFailureKind> ExpectedFailure = std::nullopt;
};

const std::vector<TRunCase>& RunCases()
{
    // The start number is the last one used, so the first record gets one more: 41 gives 42, and
    // "$FFFFFFFF" is taken as -1 and gives 0. At 2147483647 the addition wraps and the records are
    // numbered -2147483648 and -2147483647. A run that fails at a later pair keeps the records
    // already written: with start 0 and a malformed second pair, record 1 stays. A failure before
    // the first record leaves the database as it was, whether missing, empty or filled.
    static const std::vector<TRunCase> cases = {
        { "ThreeLinksNumberedAfterStart", "41", SampleList(3), std::nullopt, SucceededRunCalls(SampleLogLines(3)),
            SampleRecords(3, 42) },
        { "LeadingSpacesInStartNumber", "  41", SampleList(3), OldRecord, SucceededRunCalls(SampleLogLines(3)),
            OldRecord + SampleRecords(3, 42) },
        { "FinalLineBreakStillSucceeds", "41", SampleList(3) + "\r\n", std::nullopt,
            SucceededRunCalls(SampleLogLines(3)), SampleRecords(3, 42) },
        { "HexStartNumber", "$FFFFFFFF", SampleList(2), std::nullopt, SucceededRunCalls(SampleLogLines(2)),
            SampleRecords(2, 0) },
        { "NegativeStartNumber", "-1", SampleList(3), std::nullopt, SucceededRunCalls(SampleLogLines(3)),
            SampleRecords(3, 0) },
        { "CounterWrapsAfterLargest", "2147483647", SampleList(2), std::nullopt,
            SucceededRunCalls(SampleLogLines(2)),
            "-2147483648|Title 1|http://site1.example/||||About 1||||0|No|No|0|0|Yes||No\r\n"
            "-2147483647|Title 2|http://site2.example/||||About 2||||0|No|No|0|0|Yes||No\r\n" },

        { "TrailingSpaceInStartNumberTouchesNoFile", "41 ", SampleList(3), std::nullopt, FailedRunCalls({}),
            std::nullopt, TFailureKind::InvalidStartNumber },
        { "EmptyStartNumber", "", SampleList(3), OldRecord, FailedRunCalls({}), OldRecord,
            TFailureKind::InvalidStartNumber },
        { "OutOfRangeStartNumber", "2147483648", SampleList(3), std::nullopt, FailedRunCalls({}), std::nullopt,
            TFailureKind::InvalidStartNumber },
        { "MissingInputLeavesNoDb", "41", std::nullopt, std::nullopt, FailedRunCalls({}), std::nullopt,
            TFailureKind::InputNotOpened },
        { "MalformedFirstPairLeavesNoDb", "0", "<a href=https://a/><b>A</b></a>\nD<br>", std::nullopt,
            FailedRunCalls({}), std::nullopt, TFailureKind::MissingHttpMarker },
        { "EmptyDbThatExistedIsKept", "41", std::nullopt, "", FailedRunCalls({}), "", TFailureKind::InputNotOpened },
        { "MissingInputLeavesDbUnchanged", "41", std::nullopt, "1|unfinished", FailedRunCalls({}), "1|unfinished",
            TFailureKind::InputNotOpened },
        { "EmptyInput", "41", "", OldRecord, FailedRunCalls({}), OldRecord, TFailureKind::NoLinkInInput },
        { "MalformedSecondPairKeepsFirstRecord", "0", SampleList(1) + "\n<a href=https://b/><b>B</b></a>\nD<br>",
            std::nullopt, FailedRunCalls(SampleLogLines(1)), SampleRecords(1, 1), TFailureKind::MissingHttpMarker },
        { "MalformedThirdPairKeepsTwoRecords", "0", SampleList(2) + "\n<a href=http://c/>C</a>\nD<br>", OldRecord,
            FailedRunCalls(SampleLogLines(2)), OldRecord + SampleRecords(2, 1), TFailureKind::MissingBoldTag },
        { "DbEndingInsideALineGetsALineBreak", "0", SampleList(1), "1|unfinished",
            SucceededRunCalls(SampleLogLines(1)), "1|unfinished\r\n" + SampleRecords(1, 1) },
    };
    return cases;
}

// A list.html and a links.db in memory; an empty one is missing.
void Put(TMemoryFileSystem& files, const std::optional<std::string>& list, const std::optional<std::string>& db = std::nullopt)
{
    if (list)
        files.WriteFile("list.html", *list);
    if (db)
        files.WriteFile("links.db", *db);
}

TEST(RunConversion, ReportsEachOutcomeAndLeavesLinksDbAsDescribed)
{
    for (const TRunCase& row : RunCases()) {
        SCOPED_TRACE(row.Name);
        TMemoryFileSystem files;
        Put(files, row.Input, row.DbBefore);

        TRecordingView view;
        TRunSummary summary = RunAsWindow({ .StartNumber = row.StartNumber, .InputPath = "list.html" }, view, files);

        EXPECT_EQ(view.Calls, row.ExpectedCalls);
        EXPECT_EQ(files.FileBytes("links.db"), row.ExpectedDb);
        EXPECT_EQ(summary.Succeeded(), !row.ExpectedFailure);
        if (summary.Failure) {
            EXPECT_EQ(summary.Failure->Kind, row.ExpectedFailure);
        }
    }
}

TEST(RunConversion, UnwritableDbFailsAfterLoggingTheFirstLink)
{
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "list.html", SampleList(3));
    fs::create_directory(directory / "links.db");

    TRecordingView view;
    TRunRequest request = WindowRunRequest({ .InputPath = directory / "list.html" });
    request.LinksDbPath = directory / "links.db";
    TRunSummary summary = RunAsWindow(request, "41", view);

    EXPECT_EQ(view.Calls, FailedRunCalls(SampleLogLines(1)));
    ASSERT_TRUE(summary.Failure);
    EXPECT_EQ(summary.Failure->Kind, TFailureKind::DbNotOpened);
    EXPECT_TRUE(fs::is_directory(directory / "links.db"));
}

TEST(RunConversion, WindowValuesGoIntoEveryRecordAsTyped)
{
    TFieldTexts fields { .StartNumber = "0", .InputPath = "list.html",
        .Values = { .EntryDate = "2001\xB3\xE2-02", .Category = "Web|Source", .ContactName = "Site Editor",
            .ContactEmail = "site@example.com" } };
    TMemoryFileSystem files;
    Put(files, "<a href=http://a/><b>\xC7\xD1</b></a>\n\xB1\xDB<br>");

    TRecordingView view;
    RunAsWindow(fields, view, files);

    EXPECT_EQ(files.FileBytes("links.db"),
        "1|\xC7\xD1|http://a/|2001\xB3\xE2-02|Web~~Source||\xB1\xDB||Site Editor|site@example.com"
        "|0|No|No|0|0|Yes||No\r\n");
}

// A field the code page cannot hold fails the run before it starts, with the
// one error box, and the log names the field first: the box alone blames
// the list.
TEST(RunConversion, FieldTheCodePageCannotHoldIsNamedInTheLogBeforeTheBox)
{
    TRecordingView view;
    try {
        TextsOfFields([](std::string_view control) -> std::string {
            if (control == "Edit4")
                throw EUnrepresentableText(1252);
            return "x";
        });
        FAIL() << "the date's text was taken";
    } catch (const EFieldNotHeld& field) {
        ReportFailedRun(view, field);
    }
    EXPECT_EQ(view.Calls,
        FailedRunCalls({ "the date holds characters that the system's code page 1252 cannot hold: nothing was written" }));
}

TEST(RunConversion, SecondRunAppendsTheSameRecordsAgain)
{
    TMemoryFileSystem files;
    Put(files, SampleList(2));

    for (int run = 0; run < 2; ++run) {
        TRecordingView view;
        RunAsWindow({ .StartNumber = "41", .InputPath = "list.html" }, view, files);
        EXPECT_EQ(view.Calls, SucceededRunCalls(SampleLogLines(2)));
    }
    EXPECT_EQ(files.FileBytes("links.db"), SampleRecords(2, 42) + SampleRecords(2, 42));
}

TEST(RunConversion, DefaultLinksDbIsInTheCurrentDirectory)
{
    TTemporaryDirectory directory;
    const fs::path before = fs::current_path();
    fs::current_path(directory.Path());
    WriteWholeFile("list.html", SampleList(1));

    TRecordingView view;
    RunAsWindow({ .StartNumber = "0", .InputPath = "list.html" }, view);

    fs::current_path(before);
    EXPECT_EQ(ReadWholeFile(directory / "links.db"), SampleRecords(1, 1));
}

}

namespace {

// A source of another format than the two-line list: one link a line,
// "address title description" split at tabs, "!" for an entry it cannot read.
class TTabbedLinks final : public TLinkSource {
public:
    void Open(const TSourceOpener& opener) override
    {
        std::unique_ptr<TByteSource> source = opener();
        char buffer[256];
        // A count of zero marks the end of the source; shorter reads before it are simply
        // appended.
        while (size_t count = source->Read(buffer, sizeof buffer))
            Text_.append(buffer, count);
    }
    // Uses >= because Next_ ends one past the size when the last line has no line feed.
    bool AtEnd() const override { return Next_ >= Text_.size(); }
    bool ReadLink(TLinkText& link) override
    {
        if (AtEnd())
            return false;
        // Without a further line feed find gives npos, the largest size_t, and min brings that
        // down to the end of the text.
        size_t end = std::min(Text_.find('\n', Next_), Text_.size());
        std::string_view line(Text_.data() + Next_, end - Next_);
        // Position and line number move on before the "!" is looked at. The exception then carries
        // the right line, and the next call starts after the bad entry, which is why
        // ResumeAfterMalformedLink has nothing to do.
        Next_ = end + 1;
        Line_ = ++Lines_;
        if (line == "!")
            throw ELinkConversionError(TFailureKind::MissingHttpMarker, {}, Line_);
        size_t first = line.find('\t');
        size_t second = line.find('\t', first + 1);
        link = TLinkText(line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1));
        return true;
    }
    int64_t LinkLine() const override { return Line_; }
    void ResumeAfterMalformedLink() override { }
    void Close() override { }
    std::optional<TFileIdentity> Identity() const override { return std::nullopt; }
    const std::vector<TInputWarning>& Warnings() const override { return Warnings_; }

private:
    std::string Text_;
    size_t Next_ = 0;
    int64_t Lines_ = 0;
    int64_t Line_ = 0;
    std::vector<TInputWarning> Warnings_;
};

TEST(RunConversion, TakesItsLinksFromTheSourceItIsGiven)
{
    TMemoryFileSystem files;
    files.WriteFile("links.txt", "http://a.example/\tA\tAbout a\nhttp://b.example/\tB\tAbout b");
    TRunRequest request = WindowRunRequest(
        { .InputPath = "links.txt", .Values = { .EntryDate = "d", .Category = "c", .ContactName = "n", .ContactEmail = "e" } },
        files);
    request.MakeLinkSource = [] { return std::make_unique<TTabbedLinks>(); };
    TRecordingView view;
    TRunSummary summary = RunAsWindow(request, "6", view);

    EXPECT_TRUE(summary.Succeeded());
    EXPECT_EQ(view.Calls,
        SucceededRunCalls({ "http://a.example/", "A", "About a", "http://b.example/", "B", "About b" }));
    EXPECT_EQ(files.FileBytes("links.db"), "7|A|http://a.example/|d|c||About a||n|e|0|No|No|0|0|Yes||No\r\n"
                  "8|B|http://b.example/|d|c||About b||n|e|0|No|No|0|0|Yes||No\r\n");
}

TEST(LinkListCheck, ChecksTheLinksOfAnySource)
{
    TTabbedLinks source;
    source.Open(MemorySourceOpener(std::string("http://a.example/\tA\tD\n!\nhttp://c.example/\tC\tD")));
    std::vector<int64_t> problems;
    std::vector<int64_t> links;
    TCheckSummary summary = CheckLinkList(
        source, [&](const ELinkConversionError& problem) { problems.push_back(problem.Line()); },
        [&](const TLinkText&, int64_t line) { links.push_back(line); });
    EXPECT_EQ(summary.Links, 2);
    EXPECT_EQ(summary.MalformedPairs, 1);
    EXPECT_EQ(problems, std::vector<int64_t> { 2 });
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(links, (std::vector<int64_t> { 1, 3 }));
}

}
