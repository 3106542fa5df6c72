#include "conversion/RunConversion.h"

#include "testing/MemoryStream.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;

const std::string OldRecord = "9|Old|http://old.example/||||||||0|No|No|0|0|Yes||No\r\n";

struct TRunCase {
    const char* Name;
    std::string StartNumber;
    std::optional<std::string> Input;      // empty: no input file
    std::optional<std::string> DbBefore;   // empty: no links.db
    std::vector<std::string> ExpectedCalls;
    std::optional<std::string> ExpectedDb; // empty: no links.db afterwards
    std::optional<TFailureKind> ExpectedFailure = std::nullopt;
};

const std::vector<TRunCase>& RunCases()
{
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
    TSourceOpener openList = MemorySourceOpener(list);
    return { [openList](const TRunSettings&) { return openList(); }, MemorySinkOpener(db) };
}

TEST(RunConversion, ReportsEachOutcomeAndLeavesLinksDbAsDescribed)
{
    for (const TRunCase& row : RunCases()) {
        SCOPED_TRACE(row.Name);
        TRunSettings settings { row.StartNumber, "list.html", "", "", "", "" };
        std::optional<std::string> db = row.DbBefore;

        TRecordingView view;
        TRunSummary summary = RunConversion(settings, view, InMemory(row.Input, db));

        EXPECT_EQ(view.Calls, row.ExpectedCalls);
        EXPECT_EQ(db, row.ExpectedDb);
        EXPECT_EQ(summary.Succeeded(), !row.ExpectedFailure);
        if (summary.Failure) {
            EXPECT_EQ(summary.Failure->Kind, row.ExpectedFailure);
        }
    }
}

TEST(RunConversion, UnwritableDbFailsAfterLoggingTheFirstLink)
{
    TTemporaryDirectory directory;
    TRunSettings settings { "41", directory / "list.html", "", "", "", "" };
    WriteWholeFile(settings.InputPath, SampleList(3));
    fs::create_directory(directory / "links.db");

    TRecordingView view;
    TRunSummary summary = RunConversion(settings, view, { OpenInputFile, TAppendFile::Opener(directory / "links.db") });

    EXPECT_EQ(view.Calls, FailedRunCalls(SampleLogLines(1)));
    ASSERT_TRUE(summary.Failure);
    EXPECT_EQ(summary.Failure->Kind, TFailureKind::DbNotOpened);
    EXPECT_TRUE(fs::is_directory(directory / "links.db"));
}

TEST(RunConversion, WindowValuesGoIntoEveryRecordAsTyped)
{
    TRunSettings settings { "0", "list.html", "2001\xB3\xE2-02", "Web|Source", "Site Editor", "site@example.com" };
    std::optional<std::string> db;

    TRecordingView view;
    RunConversion(settings, view, InMemory("<a href=http://a/><b>\xC7\xD1</b></a>\n\xB1\xDB<br>", db));

    EXPECT_EQ(db,
        "1|\xC7\xD1|http://a/|2001\xB3\xE2-02|Web~~Source||\xB1\xDB||Site Editor|site@example.com"
        "|0|No|No|0|0|Yes||No\r\n");
}

TEST(RunConversion, SecondRunAppendsTheSameRecordsAgain)
{
    TRunSettings settings { "41", "list.html", "", "", "", "" };
    std::optional<std::string> db;

    for (int run = 0; run < 2; ++run) {
        TRecordingView view;
        RunConversion(settings, view, InMemory(SampleList(2), db));
        EXPECT_EQ(view.Calls, SucceededRunCalls(SampleLogLines(2)));
    }
    EXPECT_EQ(db, SampleRecords(2, 42) + SampleRecords(2, 42));
}

TEST(RunConversion, DefaultLinksDbIsInTheCurrentDirectory)
{
    TTemporaryDirectory directory;
    const fs::path before = fs::current_path();
    fs::current_path(directory.Path());
    WriteWholeFile("list.html", SampleList(1));

    TRecordingView view;
    RunConversion({ "0", "list.html", "", "", "", "" }, view);

    fs::current_path(before);
    EXPECT_EQ(ReadWholeFile(directory / "links.db"), SampleRecords(1, 1));
}

}
