// links.db replaced by another file while it is written, as a directory's
// page build does when it writes a new links.db and renames it over the old
// one: records that went to the old file are lost, and the writing says so.

#include "conversion/base/Conversion.h"
#include "conversion/records/LinksDbSink.h"
#include "conversion/records/LinksDbWriter.h"
#include "conversion/run/RunConversion.h"
#include "platform/AppendFile.h"
#include "platform/FileError.h"
#include "testkit/MemoryStream.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;

const std::string NewDb = "9|new||||||||||||||||\r\n";

// Renames a new file over `path`, keeping the old one as `kept`; false
// where the system renames no file over one that is open.
bool ReplaceKeeping(const TTemporaryDirectory& directory, const std::string& path, const std::string& kept)
{
    WriteWholeFile(directory / "new.db", NewDb);
    std::error_code error;
    fs::create_hard_link(path, kept, error);
    fs::rename(directory / "new.db", path, error);
    return !error;
}

struct TReplacedCase {
    const char* Name;
    TTurns Turns;
    bool ReplacedBeforeAnyBlock;
};

// Whether the path still names the file is looked at once, at Close: the
// blocks written meanwhile go to the old file, and Close says so.
TEST(AppendFile, ReplacedAfterItsFirstBlockFailsAtClose)
{
    const TReplacedCase cases[] = {
        { "TakingTurnsPerBlock", TTurns::PerBlock, false },
        { "HoldingTheTurnThroughout", TTurns::WholeUse, false },
        { "BeforeAnyBlockTheNewFileTakesThem", TTurns::PerBlock, true },
    };
    for (const TReplacedCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TTemporaryDirectory directory;
        const std::string path = directory / "links.db";
        WriteWholeFile(path, "1|old||||||||||||||||\r\n");
        std::unique_ptr<TAppendFile> file = TAppendFile::Open(path, TMissingFile::LeaveMissing, row.Turns);
        if (!row.ReplacedBeforeAnyBlock)
            file->Append("2|a\r\n", TBlockStart::OnNewLine);
        if (!ReplaceKeeping(directory, path, directory / "kept.db"))
            GTEST_SKIP() << "this system renames no file over one that is open";
        if (row.ReplacedBeforeAnyBlock) {
            file->Append("2|a\r\n", TBlockStart::OnNewLine);
            file->Close();
            EXPECT_EQ(ReadWholeFile(path), NewDb + "2|a\r\n");
            continue;
        }
        file->Append("3|b\r\n", TBlockStart::AsIs);
        try {
            file->Close();
            FAIL() << "a replaced links.db passed for written";
        } catch (const EFileError& failure) {
            EXPECT_EQ(failure.Failure(), TFileFailure::Replaced);
        }
        EXPECT_EQ(ReadWholeFile(path), NewDb);
        EXPECT_EQ(ReadWholeFile(directory / "kept.db"), "1|old||||||||||||||||\r\n2|a\r\n3|b\r\n");
    }
}

// A plan that renames a new file over links.db once the run has taken
// `after` links: by then the run has written some blocks.
class TReplacingPlan final : public TRunPlan {
public:
    TReplacingPlan(int64_t after, std::function<void()> replace)
        : After_(after)
        , Replace_(std::move(replace))
    {
    }
    int32_t NumberBeforeFirst(TLinksDbWriter&) override { return 0; }
    bool Takes(TLinkText&) override
    {
        if (++Taken_ == After_)
            Replace_();
        return true;
    }

private:
    int64_t After_;
    int64_t Taken_ = 0;
    std::function<void()> Replace_;
};

class TKeptSummary final : public TRunEvents {
public:
    void Started() override { }
    void LinkRead(const TLinkText&) override { }
    void Succeeded(const TRunSummary& summary) override { Summary = summary; }
    void Failed(const TRunSummary& summary) override { Summary = summary; }
    TRunSummary Summary;
};

TEST(RunConversion, LinksDbReplacedDuringTheRunFailsItAndCountsWhatWasLost)
{
    TTemporaryDirectory directory;
    const std::string db = directory / "links.db";
    WriteWholeFile(db, "");
    // Enough records for several of the writer's blocks before the middle.
    const int links = static_cast<int>(4 * TLinksDbWriter::BufferSize / 64);
    WriteWholeFile(directory / "list.html", SampleList(links));
    bool replaced = false;
    TReplacingPlan plan(links / 2, [&] { replaced = ReplaceKeeping(directory, db, directory / "kept.db"); });
    TKeptSummary events;

    RunConversion({ .InputPath = directory / "list.html", .LinksDbPath = db }, plan, events);
    const TRunSummary& summary = events.Summary;

    if (!replaced)
        GTEST_SKIP() << "this system renames no file over one that is open";
    ASSERT_TRUE(summary.Failure);
    EXPECT_EQ(summary.Failure->Kind, TFailureKind::DbReplaced);
    EXPECT_EQ(summary.RecordsWritten, 0);
    std::string kept = ReadWholeFile(directory / "kept.db");
    int64_t lost = std::count(kept.begin(), kept.end(), '\n');
    EXPECT_GT(lost, 0);
    EXPECT_EQ(kept, SampleRecords(static_cast<int>(lost), 1));
    EXPECT_EQ(summary.Failure->Reason, "was replaced by another file while the run wrote (by the directory's page "
                                       "build, say): "
            + std::to_string(lost) + " records went to the file it replaced, none is in it: run the same command again");
    EXPECT_EQ(ReadWholeFile(db), NewDb);
}

}
