/*
 * Checks complete conversion runs from the outside. Settings, a recording view and a set of file
 * openers go into RunAsWindow, and each test compares what comes out: the calls the view received,
 * the text of links.db and the failure in the summary. Most runs keep the list and the database in
 * strings, while two use real files in a temporary directory because they depend on how the file
 * system behaves. The last part puts a tab-separated link source in place of the usual list
 * reader, to show that a run and a check need no more than the TLinkSource interface.
 */
#include "conversion/LinkListCheck.h"
#include "conversion/RunConversion.h"
#include "form/Form1Layout.h"
#include "form/WindowRun.h"
#include "platform/UnrepresentableText.h"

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

// A run over a list and a links.db in memory; an empty one is missing.
TRunFiles InMemory(const std::optional<std::string>& list, std::optional<std::string>& db)
{
    // Kept in a local so that the lambda below can hold its own copy, which outlives this call.
    TSourceOpener openList = MemorySourceOpener(list);
    // The settings are ignored when the list is opened, so the path "list.html" in the tests leads
    // to no real file. The sink works on the caller's db, which must therefore live as long as the
    // returned openers are in use, and which holds the result afterwards.
    return { [openList](const TRunSettings&) { return openList(); }, MemorySinkOpener(db) };
}

TEST(RunConversion, ReportsEachOutcomeAndLeavesLinksDbAsDescribed)
{
    for (const TRunCase& row : RunCases()) {
        SCOPED_TRACE(row.Name);
        TRunSettings settings { row.StartNumber, "list.html", "", "", "", "" };
        // A copy, because the run changes the database while the table is constant.
        std::optional<std::string> db = row.DbBefore;

        TRecordingView view;
        TRunSummary summary = RunAsWindow(settings, view, InMemory(row.Input, db));

        EXPECT_EQ(view.Calls, row.ExpectedCalls);
        EXPECT_EQ(db, row.ExpectedDb);
        EXPECT_EQ(summary.Succeeded(), !row.ExpectedFailure);
        if (summary.Failure) {
            // A failure kind is unequal to an optional without a value, so a failure in a row that
            // expects success is caught here too.
            EXPECT_EQ(summary.Failure->Kind, row.ExpectedFailure);
        }
    }
}

// The view hears of a link before the database is opened for its record, so the first link's lines
// are logged although nothing can be written. The second and third links do not appear.
TEST(RunConversion, UnwritableDbFailsAfterLoggingTheFirstLink)
{
    TTemporaryDirectory directory;
    TRunSettings settings { "41", directory / "list.html", "", "", "", "" };
    WriteWholeFile(settings.InputPath, SampleList(3));
    // A directory under the database's name makes opening it as a file fail, whatever rights the
    // test runs with.
    fs::create_directory(directory / "links.db");

    TRecordingView view;
    TRunSummary summary = RunAsWindow(settings, view, { OpenInputFile, LinksDbFileOpener(directory / "links.db") });

    EXPECT_EQ(view.Calls, FailedRunCalls(SampleLogLines(1)));
    // Has to stop the test when there is no failure, since the next line reads through the
    // optional.
    ASSERT_TRUE(summary.Failure);
    EXPECT_EQ(summary.Failure->Kind, TFailureKind::DbNotOpened);
    // The failed run must not remove or replace what stood in the way.
    EXPECT_TRUE(fs::is_directory(directory / "links.db"));
}

TEST(RunConversion, WindowValuesGoIntoEveryRecordAsTyped)
{
    // The bytes above 0x7F must reach the record unchanged. The "|" separates fields in a record,
    // so the one inside the category has to come out as "~~".
    TRunSettings settings { "0", "list.html", "2001\xB3\xE2-02", "Web|Source", "Site Editor", "site@example.com" };
    std::optional<std::string> db;

    TRecordingView view;
    RunAsWindow(settings, view, InMemory("<a href=http://a/><b>\xC7\xD1</b></a>\n\xB1\xDB<br>", db));

    EXPECT_EQ(db,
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
        // The callback stands for the window: it is asked for a control's text by name and refuses
        // just one of them. SettingsFromFields has to turn that exception into EFieldNotHeld,
        // which adds the name of the field.
        SettingsFromFields([](std::string_view control) -> std::string {
            if (control == "Edit4")
                throw EUnrepresentableText(1252);
            return "x";
        });
        // Reached only if no exception came; it ends the test as failed.
        FAIL() << "the date's text was taken";
    } catch (const EFieldNotHeld& field) {
        ReportFailedRun(view, field);
    }
    EXPECT_EQ(view.Calls,
        FailedRunCalls({ "the date holds characters that the system's code page 1252 cannot hold: nothing was written" }));
}

// Numbers come from the settings and not from what links.db holds, so the second run starts at 42
// again and nothing is recognised as a duplicate.
TEST(RunConversion, SecondRunAppendsTheSameRecordsAgain)
{
    TRunSettings settings { "41", "list.html", "", "", "", "" };
    std::optional<std::string> db;

    for (int run = 0; run < 2; ++run) {
        // A new view for each run, while db is carried over from the first to the second.
        TRecordingView view;
        RunAsWindow(settings, view, InMemory(SampleList(2), db));
        EXPECT_EQ(view.Calls, SucceededRunCalls(SampleLogLines(2)));
    }
    EXPECT_EQ(db, SampleRecords(2, 42) + SampleRecords(2, 42));
}

TEST(RunConversion, DefaultLinksDbIsInTheCurrentDirectory)
{
    TTemporaryDirectory directory;
    // The current directory belongs to the whole process, so it is put back before the result is
    // checked and other tests run.
    const fs::path before = fs::current_path();
    fs::current_path(directory.Path());
    WriteWholeFile("list.html", SampleList(1));

    TRecordingView view;
    // No openers are passed, so the run falls back on its default ones and touches real files.
    RunAsWindow({ "0", "list.html", "", "", "", "" }, view);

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
    std::optional<std::string> db;
    TRunFiles files = InMemory("http://a.example/\tA\tAbout a\nhttp://b.example/\tB\tAbout b", db);
    // Replaces just the reader; the bytes still come through the opener in InMemory.
    files.MakeLinkSource = [] { return std::make_unique<TTabbedLinks>(); };
    TRecordingView view;
    TRunSummary summary = RunAsWindow({ "6", "links.txt", "d", "c", "n", "e" }, view, files);

    EXPECT_TRUE(summary.Succeeded());
    EXPECT_EQ(view.Calls,
        SucceededRunCalls({ "http://a.example/", "A", "About a", "http://b.example/", "B", "About b" }));
    EXPECT_EQ(db, "7|A|http://a.example/|d|c||About a||n|e|0|No|No|0|0|Yes||No\r\n"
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
