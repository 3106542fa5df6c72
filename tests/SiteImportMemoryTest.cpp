// The import into a directory run in memory, through the test kit's file system:
// what it writes, what it refuses, how it waits for the directory's page
// build by a clock that moves only when it sleeps, and what a file that
// fails midway leaves behind. The same import as the command line's, whose
// processes tests/SiteImportTest.cpp runs on real files.

#include "conversion/run/InputFormat.h"
#include "conversion/run/RunEvents.h"
#include "directory/SiteError.h"
#include "directory/SiteImport.h"
#include "platform/PathInFolder.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/MemoryStream.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A record as the directory itself writes it: 18 fields, LF.
std::string DirectoryRecord(int id, std::string_view url)
{
    return std::to_string(id) + "|Old " + std::to_string(id) + "|" + std::string(url)
        + "|1-Jan-2026|Arts||About||Kim|kim@example.com|0|No|No|0|0|Yes||No\n";
}

// The records an import of SampleList writes with the values of TMemorySite.
std::string Imported(int count, int32_t first)
{
    std::string records;
    for (int n = 1; n <= count; ++n) {
        std::string link = std::to_string(n);
        records += std::to_string(first + n - 1) + "|Title " + link + "|http://site" + link + ".example/|22-Dec-2026|"
            + "Arts||About " + link + "||||0|No|No|0|0|Yes||No\n";
    }
    return records;
}

const std::string Data = PathInFolder("site", "data");
const std::string LinksDb = PathInFolder(Data, "links.db");
const std::string IdFile = PathInFolder(Data, "linksid.txt");
const std::string Validate = PathInFolder(Data, "validate.db");
const std::string Categories = PathInFolder(Data, "categories.db");
const std::string BuildCopy = LinksDb + ".bak";
const std::string DbBefore = DirectoryRecord(1, "http://a.example/") + DirectoryRecord(3, "http://b.example/");

// The events of the run a site import starts, by name: empty where the
// import refused before it wrote anything.
struct TEventNames final : TSiteEvents {
    std::vector<std::string> Names;
    std::vector<std::string> Notices;
    TSiteResult Result;

    void Started() override { Names.push_back("Started"); }
    void LinkRead(const TLinkText&) override { Names.push_back("LinkRead"); }
    void Succeeded(const TRunSummary&) override { Names.push_back("Succeeded"); }
    void Failed(const TRunSummary&) override { Names.push_back("Failed"); }
    void Waiting(const std::string& text) override { Notices.push_back(text); }
    void Checked(const TSiteCheck&) override { }
    void Ended(const TSiteResult& result) override { Result = result; }
};

// A small directory in memory, imported into as the command line does it.
struct TMemorySite {
    TMemoryFileSystem Files;
    TSiteImportRequest Import;
    TEventNames Events;
    // What changes once the import has read links.db for its encoding.
    std::function<void()> AfterSettling;

    explicit TMemorySite(std::optional<std::string> idFile = "5")
    {
        Files.WriteFile(LinksDb, DbBefore);
        if (idFile)
            Files.WriteFile(IdFile, *idFile);
        Files.WriteFile(Categories, "1|Arts|Arts and culture\n2|Computers/Internet|\n");
        Import.FileSystem = &Files;
        Import.Values = { .EntryDate = "22-Dec-2026", .Category = "Arts" };
        Import.InputPath = "list.html";
    }

    // Throws ESiteError where the command line reports one.
    TSiteResult Run(const std::string& list = SampleList(2))
    {
        Import.Files = FindSiteFiles(Files, "site");
        Files.WriteFile(Import.InputPath, list);
        TSettledImport settled(Import);
        if (AfterSettling)
            AfterSettling();
        RefuseValuesTheSiteRejects(settled);
        ImportIntoSite(settled, Events);
        return Events.Result;
    }

    // The ESiteError the import ends with; empty when it ends without one.
    std::optional<std::string> RefusalOf(const std::string& list = SampleList(2))
    {
        try {
            Run(list);
        } catch (const ESiteError& failure) {
            return failure.what();
        }
        return std::nullopt;
    }
};

struct TWrittenCase {
    const char* Name;
    std::optional<std::string> IdFileBefore;
    std::string ValidateBefore;
    int32_t FirstId;
    std::string IdFileAfter;
};

// Ids go on after the largest of the id file, links.db and validate.db,
// with one left free for an add form that read the id file just before.
TEST(SiteImportInMemory, AppendsTheRecordsAfterTheLargestIdAndRaisesTheIdFile)
{
    const TWrittenCase cases[] = {
        { "IdFileAheadOfTheDb", "5", "", 7, "8" },
        { "IdFileBehindTheDb", "2", "", 5, "6" },
        { "NoIdFile", std::nullopt, "", 5, "6" },
        { "PendingIdsInValidate", "5", DirectoryRecord(9, "http://pending.example/"), 11, "12" },
        { "ZerosOfTheOldNumberKept", "0005", "", 7, "0008" },
    };
    for (const TWrittenCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemorySite site(row.IdFileBefore);
        if (!row.ValidateBefore.empty())
            site.Files.WriteFile(Validate, row.ValidateBefore);

        TSiteResult result = site.Run();

        EXPECT_TRUE(result.Written);
        EXPECT_TRUE(result.Run.Succeeded());
        EXPECT_EQ(result.Run.RecordsWritten, 2);
        EXPECT_EQ(result.Run.FirstNumber, row.FirstId);
        EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore + Imported(2, row.FirstId));
        EXPECT_EQ(site.Files.FileBytes(IdFile), row.IdFileAfter);
        EXPECT_TRUE(result.Collisions.empty());
        // The one wait: the directory's files were written a moment
        // before, so its scripts may be at work and have their turn.
        EXPECT_EQ(site.Files.Elapsed(), 200ms);
    }
}

struct TScriptsTurnCase {
    const char* Name;
    std::string IdFileBefore;
    // What the directory's scripts did within the last moments before the
    // import, its files otherwise untouched for a second.
    std::function<void(TMemorySite& site)> Lately;
    // What they do as the import writes, and after it.
    std::function<void(TMemorySite& site)> Beside;
    std::chrono::milliseconds Waited; // after the quiet second
    int64_t PutBack;
    int32_t FirstId = 7;
    std::string IdFileAfter = "8";
};

// The directory's scripts read links.db or the id file and write back what
// they read within moments, without the import's locks: the import gives
// them that turn before it looks at what they left only where they may be
// at work: a file of theirs changed lately, or a look at once after the
// writing that shows one at work (an admin that emptied links.db and waits
// for its lock, a form that emptied the id file or wrote its number). A
// quiet directory is looked at once.
TEST(SiteImportInMemory, ScriptsHaveTheirTurnWhereTheyMayBeAtWork)
{
    const auto at = [](TMemorySite& site, std::chrono::milliseconds later, std::function<void()> event) {
        site.Files.At(site.Files.Elapsed() + later, std::move(event));
    };
    const TScriptsTurnCase cases[] = {
        { "QuietDirectory", "5", {}, {}, 0ms, 0 },
        { "LinksDbChangedLately", "5", [](TMemorySite& site) { site.Files.RewriteFile(LinksDb, DbBefore); }, {},
            200ms, 0 },
        { "IdFileChangedLately", "5", [](TMemorySite& site) { site.Files.RewriteFile(IdFile, "5"); }, {}, 200ms, 0 },
        { "PendingLinkAddedLately", "5",
            [](TMemorySite& site) { site.Files.WriteFile(Validate, DirectoryRecord(5, "http://form.example/")); }, {},
            200ms, 0 },
        // The admin read links.db before the import, empties it as the
        // import writes and writes back what it read once it has the lock.
        { "AdminRewritingBesideTheWriting", "5", {},
            [&](TMemorySite& site) {
                site.Files.AfterAppendTo(LinksDb, [&site, &at] {
                    site.Files.RewriteFile(LinksDb, "");
                    at(site, 100ms, [&site] { site.Files.RewriteFile(LinksDb, DbBefore); });
                });
            },
            400ms, 2 },
        // The form read the id file before the import raised it, empties it
        // and writes its number once it has the lock.
        { "FormLoweringTheIdFileBesideTheWriting", "5", {},
            [&](TMemorySite& site) {
                site.Files.AfterAppendTo(LinksDb, [&site, &at] {
                    site.Files.RewriteFile(IdFile, "");
                    at(site, 100ms, [&site] { site.Files.RewriteFile(IdFile, "6"); });
                });
            },
            200ms, 0 },
        // The form read 2, has emptied the id file and waits for the lock
        // the import takes to raise it: the import goes on after links.db
        // and mends the number the form writes.
        { "FormWaitingForTheIdFilesLock", "", {},
            [&](TMemorySite& site) { at(site, 100ms, [&site] { site.Files.RewriteFile(IdFile, "3"); }); }, 200ms, 0, 5,
            "6" },
    };
    for (const TScriptsTurnCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemorySite site(row.IdFileBefore);
        site.Files.Sleep(1s);
        if (row.Lately)
            row.Lately(site);
        if (row.Beside)
            row.Beside(site);
        const std::chrono::milliseconds before = site.Files.Elapsed();

        TSiteResult result = site.Run();

        EXPECT_TRUE(result.Run.Succeeded());
        EXPECT_EQ(site.Files.Elapsed() - before, row.Waited);
        EXPECT_EQ(result.PutBack, row.PutBack);
        EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore + Imported(2, row.FirstId));
        EXPECT_EQ(site.Files.FileBytes(IdFile), row.IdFileAfter);
    }
}

struct TChangedAfterSettlingCase {
    const char* Name;
    // Empty: none. (An empty function here is one GCC 12 for 32-bit Windows
    // folds with an empty member function, which takes its argument off the
    // stack itself.)
    std::function<void(TMemoryFileSystem& files)> Change;
    std::string Duplicate; // the problem the check finds; empty: none
};

// links.db is read once for its encoding and what the check needs of it,
// before the import takes its lock; the check takes that reading only
// while links.db is as it was (the same file, length and time of change),
// and reads it again under the lock when another program has changed it
// meanwhile, to the same length too.
TEST(SiteImportInMemory, LinksDbChangedAfterItWasFirstReadIsReadAgain)
{
    const std::string sameLength = DirectoryRecord(1, "http://a.example/")
        + "3|O|http://site1.example/|1-Jan-2026|Arts||About||Kim|kim@example.com|0|No|No|0|0|Yes||No\n";
    ASSERT_EQ(sameLength.size(), DbBefore.size());
    const TChangedAfterSettlingCase cases[] = {
        { "Unchanged", {}, "" },
        { "RecordAppended",
            [](TMemoryFileSystem& files) {
                files.RewriteFile(LinksDb, DbBefore + DirectoryRecord(9, "http://site2.example/"));
            },
            "\"http://site2.example/\" is a duplicate of id 9 in links.db" },
        { "RewrittenToTheSameLengthLater",
            [&](TMemoryFileSystem& files) {
                files.Sleep(1s);
                files.RewriteFile(LinksDb, sameLength);
            },
            "\"http://site1.example/\" is a duplicate of id 3 in links.db" },
        { "BuildsCopyOfTheSameLengthRenamedOverIt",
            [&](TMemoryFileSystem& files) {
                files.WriteFile(BuildCopy, sameLength);
                files.Rename(BuildCopy, LinksDb);
            },
            "\"http://site1.example/\" is a duplicate of id 3 in links.db" },
    };
    for (const TChangedAfterSettlingCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemorySite site;
        if (row.Change)
            site.AfterSettling = [&] { row.Change(site.Files); };

        TSiteResult result = site.Run();

        if (row.Duplicate.empty()) {
            EXPECT_TRUE(result.Run.Succeeded());
            EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore + Imported(2, 7));
            continue;
        }
        EXPECT_FALSE(result.Written);
        ASSERT_EQ(result.Check.Problems.Count, 1);
        EXPECT_EQ(result.Check.Problems.First[0].Text, row.Duplicate);
    }
}

// The check looks a few links ahead before it settles what each
// duplicates: every problem still comes in the list's order, those of the
// list's own pairs and values among them.
TEST(SiteImportInMemory, ProblemsComeInTheListsOrder)
{
    TMemorySite site;
    const auto link = [](std::string url, std::string title = "T") {
        return "<a href=" + url + "><b>" + title + "</b></a>\nD<br>\n";
    };
    const std::string list = link("http://new1.example/") + link("http://a.example/") + "a line that is no link\nD<br>\n"
        + link("http://new1.example/") + link("http://new2.example/", "\xff") + link("http://b.example") + link("http://new3.example/")
        + link("http://new2.example/");

    TSiteResult result = site.Run(list);

    EXPECT_FALSE(result.Written);
    std::vector<int64_t> lines;
    for (const TSiteFinding& problem : result.Check.Problems.First)
        lines.push_back(problem.Line);
    EXPECT_EQ(lines, (std::vector<int64_t> { 3, 5, 7, 9, 11, 15 }));
    ASSERT_EQ(result.Check.Problems.First.size(), 6u);
    EXPECT_EQ(result.Check.Problems.First[1].Text.find("is a duplicate"), std::string::npos);
    EXPECT_EQ(result.Check.Problems.First[0].Text, "\"http://a.example/\" is a duplicate of id 1 in links.db");
    EXPECT_EQ(result.Check.Problems.First[2].Text, "\"http://new1.example/\" is a duplicate of line 1");
    EXPECT_EQ(result.Check.Problems.First[4].Text, "\"http://b.example\" is a duplicate of id 3 in links.db");
    EXPECT_EQ(result.Check.Problems.First[5].Text, "\"http://new2.example/\" is a duplicate of line 9");
}

// links.db is first read before the import takes its lock, for its
// encoding and its records, where an admin's rewrite may empty it as it is
// read: the reading is taken again once the admin has had its turn, and a
// links.db that stays unreadable fails the import as it always did.
TEST(SiteImportInMemory, LinksDbEmptiedAsItIsFirstReadIsReadAgain)
{
    const std::string cutShort = "the file was cut short while it was read";
    for (bool writtenBack : { true, false }) {
        SCOPED_TRACE(writtenBack ? "WrittenBackWithinTheTurn" : "NeverReadable");
        TMemorySite site;
        site.Files.FailRead(LinksDb, cutShort);
        if (writtenBack)
            site.Files.At(100ms, [&] { site.Files.ClearFaults(LinksDb); });

        std::optional<std::string> refusal = site.RefusalOf();

        if (writtenBack) {
            EXPECT_EQ(refusal, std::nullopt);
            EXPECT_TRUE(site.Events.Result.Run.Succeeded());
            EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore + Imported(2, 7));
            continue;
        }
        EXPECT_EQ(refusal, LinksDb + ": cannot read: " + cutShort);
        EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
        EXPECT_EQ(site.Files.Elapsed(), 400ms);
    }
}

TEST(SiteImportInMemory, DuplicateOfAHeldAddressRefusesWithTheDirectoryUnchanged)
{
    TMemorySite site;

    TSiteResult result = site.Run(SampleList(1) + "\n<a href=http://b.example><b>B</b></a>\nB<br>");

    EXPECT_FALSE(result.Written);
    ASSERT_EQ(result.Check.Problems.Count, 1);
    EXPECT_EQ(result.Check.Problems.First[0].Line, 3);
    EXPECT_EQ(result.Check.Problems.First[0].Text, "\"http://b.example\" is a duplicate of id 3 in links.db");
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
    EXPECT_EQ(site.Files.FileBytes(IdFile), "5");
    EXPECT_TRUE(site.Events.Names.empty());
}

// A build that goes on writing its copy for longer than the wait: the
// import gives up without a record written, and the clock it waited by is
// the file system's, so the wait costs the test nothing.
TEST(SiteImportInMemory, PageBuildThatOutlastsTheWaitFailsWithoutWriting)
{
    TMemorySite site;
    site.Import.PageBuildWait = 100s;
    site.Files.WriteFile(BuildCopy, "");
    for (auto second = 1s; second < 200s; second += 1s)
        site.Files.At(second, [&] { site.Files.RewriteFile(BuildCopy, DbBefore); });

    EXPECT_EQ(site.RefusalOf(), "the directory's page build has not ended within 100 s (" + BuildCopy
            + " is still there); if no build runs, remove it and import again");

    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
    EXPECT_EQ(site.Files.FileBytes(IdFile), "5");
    EXPECT_GE(site.Files.Elapsed(), 100s);
    EXPECT_LT(site.Files.Elapsed(), 100s + 20ms + 1ms);
    EXPECT_EQ(site.Events.Notices,
        std::vector<std::string> { "waiting for the directory's page build to end (" + BuildCopy + " is there)" });
}

// A build that stopped (the directory's own stops on a links.db of 0 bytes)
// leaves its copy: once it has not changed for half a minute, the import
// says so instead of waiting out its ten minutes.
TEST(SiteImportInMemory, CopyOfAStoppedPageBuildIsNamedWithinHalfAMinute)
{
    TMemorySite site;
    site.Files.WriteFile(BuildCopy, "");

    EXPECT_EQ(site.RefusalOf(), BuildCopy + " has not changed for 30 s, so no page build is writing it: a build that "
                                            "stopped left it behind; once no build runs, remove it and import again");

    EXPECT_GE(site.Files.Elapsed(), 30s);
    EXPECT_LT(site.Files.Elapsed(), 30s + 20ms + 1ms);
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
}

TEST(SiteImportInMemory, StopAskedDuringThePageBuildWaitEndsItUnwritten)
{
    TMemorySite site;
    site.Files.WriteFile(BuildCopy, DbBefore);
    site.Import.StopRequested = [&] { return site.Files.Elapsed() >= 2s; };

    EXPECT_EQ(site.RefusalOf(), "stopped while waiting for the directory's page build");

    EXPECT_EQ(site.Files.Elapsed(), 2s);
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
    EXPECT_EQ(site.Files.FileBytes(IdFile), "5");
}

TEST(SiteImportInMemory, PageBuildThatEndsWithinTheWaitIsWaitedForAndWrittenInto)
{
    TMemorySite site;
    site.Files.WriteFile(BuildCopy, DbBefore);
    // The build renames its copy over links.db three seconds on.
    site.Files.At(3s, [&] { site.Files.Rename(BuildCopy, LinksDb); });

    TSiteResult result = site.Run();

    EXPECT_TRUE(result.Run.Succeeded());
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore + Imported(2, 7));
    EXPECT_EQ(site.Files.FileBytes(IdFile), "8");
    EXPECT_EQ(site.Files.Elapsed(), 3s + 200ms);
    EXPECT_EQ(site.Events.Notices.size(), 1u);
}

// A build before the writing and another after it: the user is told of the
// waiting once.
TEST(SiteImportInMemory, WaitingForPageBuildsIsToldOnce)
{
    TMemorySite site;
    site.Files.WriteFile(BuildCopy, DbBefore);
    site.Files.At(3s, [&] { site.Files.Rename(BuildCopy, LinksDb); });
    site.Files.AfterAppendTo(LinksDb, [&] {
        site.Files.WriteFile(BuildCopy, *site.Files.FileBytes(LinksDb));
        site.Files.At(site.Files.Elapsed() + 3s, [&] { site.Files.Rename(BuildCopy, LinksDb); });
    });

    TSiteResult result = site.Run();

    EXPECT_TRUE(result.Run.Succeeded());
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore + Imported(2, 7));
    EXPECT_GE(site.Files.Elapsed(), 6s);
    EXPECT_EQ(site.Events.Notices,
        std::vector<std::string> { "waiting for the directory's page build to end (" + BuildCopy + " is there)" });
}

struct TRewriteCase {
    const char* Name;
    // What the directory's script leaves in links.db once the import has
    // appended its block.
    std::string Rewritten;
    bool Renamed; // a page build's copy renamed over it, or the file itself rewritten
    std::string After;
    int64_t PutBack;
    std::vector<int32_t> NotAsWritten;
    // The script rewrites links.db again after the first look.
    bool RewrittenAgain = false;
};

// The directory's scripts rewrite links.db without the writers' lock: its
// page build copies it and renames the copy over it, its admin (delete,
// modify) reads it, then empties it and writes back what it read. The
// import's records they took out are written again, once, under the lock;
// one they left cut is named, and so are those a second rewrite takes out:
// the import fails by their count, its ids taken.
TEST(SiteImportInMemory, RecordsThatARewriteOfLinksDbTookOutArePutBackAndTheCutNamed)
{
    const std::string first = Imported(1, 7), second = Imported(2, 7).substr(first.size());
    const std::string cut = "8|Title 2|http://si||||||||||||||||\n";
    const TRewriteCase cases[] = {
        { "PageBuildFromBeforeTheImport", DbBefore, true, DbBefore + first + second, 2, {} },
        { "AdminRewriteFromBeforeTheImport", DbBefore, false, DbBefore + first + second, 2, {} },
        { "AdminRewriteAfterTheImport", DbBefore + first + second, false, DbBefore + first + second, 0, {} },
        { "FirstRecordLeftOutAndTheSecondKept", DbBefore + second, false, DbBefore + second + first, 1, {} },
        { "PageBuildWhoseCopyEndedInsideARecord", DbBefore + first + cut, true, DbBefore + first + cut, 0, { 8 } },
        { "RewrittenAgainAfterThePutBack", DbBefore, false, DbBefore, 2, {}, true },
    };
    for (const TRewriteCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemorySite site;
        site.Files.AfterAppendTo(LinksDb, [&] {
            if (!row.Renamed)
                return site.Files.RewriteFile(LinksDb, row.Rewritten);
            site.Files.WriteFile(BuildCopy, row.Rewritten);
            site.Files.Rename(BuildCopy, LinksDb);
        });
        // Between the look that puts the records back and the next one.
        if (row.RewrittenAgain)
            site.Files.At(300ms, [&] { site.Files.RewriteFile(LinksDb, row.Rewritten); });

        TSiteResult result = site.Run();

        EXPECT_EQ(site.Files.FileBytes(LinksDb), row.After);
        EXPECT_EQ(result.PutBack, row.PutBack);
        EXPECT_EQ(result.NotAsWritten, row.NotAsWritten);
        EXPECT_EQ(site.Files.FileBytes(IdFile), "8");
        const int64_t kept = std::count(row.After.begin(), row.After.end(), '\n') - 2 - (row.NotAsWritten.empty() ? 0 : 1);
        EXPECT_EQ(result.Run.RecordsWritten, kept);
        EXPECT_EQ(result.LostToRewrite, 2 - kept);
        if (kept == 2) {
            EXPECT_TRUE(result.Run.Succeeded());
            continue;
        }
        ASSERT_TRUE(result.Run.Failure);
        EXPECT_EQ(result.Run.Failure->Kind, TFailureKind::DbReplaced);
        EXPECT_EQ(result.Run.Failure->Reason,
            "rewritten by another program as the import wrote (the directory's page build, or its admin deleting or "
            "modifying a link): "
                + std::to_string(2 - kept) + " of the import's 2 records " + (kept == 1 ? "is" : "are")
                + " not in it as written");
    }
}

// The admin empties links.db before it waits for the lock the import holds:
// a look cut short that way is taken again once the admin has written.
TEST(SiteImportInMemory, LookAfterTheWritingCutShortIsTakenAgain)
{
    TMemorySite site;
    site.Files.AfterAppendTo(LinksDb, [&] { site.Files.FailRead(LinksDb, "the file was cut short while it was read"); });
    site.Files.At(300ms, [&] { site.Files.ClearFaults(LinksDb); });

    TSiteResult result = site.Run();

    EXPECT_TRUE(result.Run.Succeeded());
    EXPECT_EQ(result.LookAgainFailure, std::nullopt);
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore + Imported(2, 7));
    EXPECT_EQ(site.Files.Elapsed(), 400ms);
}

// Writing again what a rewrite took out keeps the writer's promise: a block
// that fails takes the records it wrote back out, and the import fails by
// what is missing.
TEST(SiteImportInMemory, WritingAgainThatFailsLeavesLinksDbAsTheRewriteLeftIt)
{
    TMemorySite site;
    site.Files.AfterAppendTo(LinksDb, [&] {
        site.Files.RewriteFile(LinksDb, DbBefore);
        site.Files.FailWriteAfter(LinksDb, 10, "No space left on device");
    });

    TSiteResult result = site.Run();

    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
    EXPECT_EQ(result.PutBack, 0);
    EXPECT_EQ(result.Run.RecordsWritten, 0);
    EXPECT_EQ(result.LostToRewrite, 2);
    ASSERT_TRUE(result.Run.Failure);
    EXPECT_EQ(result.Run.Failure->Kind, TFailureKind::DbReplaced);
    EXPECT_EQ(result.LookAgainFailure, LinksDb + ": cannot write: No space left on device");
    EXPECT_EQ(site.Files.FileBytes(IdFile), "8");
}

struct TFullDiskCase {
    const char* Name;
    std::string DbBefore;
    size_t Room; // the bytes that still go into links.db
};

// A disk that fills during the append, though it had room at the check
// (another program took it): every record that went in is taken back out,
// under the lock held since the check, a line break put before the first
// included. The ids stay taken: a gap.
TEST(SiteImportInMemory, AppendThatFailsMidwayLeavesLinksDbAsItWas)
{
    const std::string dbWithoutLastLineEnd = DbBefore.substr(0, DbBefore.size() - 1);
    const TFullDiskCase cases[] = {
        { "NothingFits", DbBefore, 0 },
        { "PartOfTheFirstRecord", DbBefore, 10 },
        { "OneRecordAndPartOfTheNext", DbBefore, Imported(1, 7).size() + 10 },
        { "AfterTheLineBreakOfALastLine", dbWithoutLastLineEnd, 1 + Imported(1, 7).size() + 10 },
    };
    for (const TFullDiskCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemorySite site;
        site.Files.WriteFile(LinksDb, row.DbBefore);
        site.Files.FailWriteAfter(LinksDb, row.Room, "No space left on device");

        TSiteResult result = site.Run();

        ASSERT_TRUE(result.Run.Failure);
        EXPECT_EQ(result.Run.Failure->Kind, TFailureKind::DbWriteFailed);
        EXPECT_EQ(result.Run.Failure->Reason,
            "cannot write: No space left on device; links.db is as it was before the import");
        EXPECT_EQ(result.Run.RecordsWritten, 0);
        EXPECT_EQ(site.Files.FileBytes(LinksDb), row.DbBefore);
        EXPECT_EQ(site.Files.FileBytes(IdFile), "8");
    }
}

// Without room for the records the import writes nothing: it knows their
// bytes from the check.
TEST(SiteImportInMemory, DiskWithoutRoomForTheRecordsRefusesTheImport)
{
    const uint64_t bytes = Imported(2, 7).size();
    for (uint64_t room : { bytes - 1, bytes }) {
        SCOPED_TRACE(room);
        TMemorySite site;
        site.Files.FreeBytes = room;

        TSiteResult result = site.Run();

        EXPECT_EQ(result.Check.BytesToWrite, bytes);
        if (room == bytes) {
            EXPECT_TRUE(result.Run.Succeeded());
            continue;
        }
        EXPECT_FALSE(result.Written);
        ASSERT_EQ(result.Check.Problems.Count, 1);
        EXPECT_EQ(result.Check.Problems.First[0].Text, LinksDb + ": its disk has room for " + std::to_string(room)
                + " bytes, and the records take " + std::to_string(bytes));
        EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
        EXPECT_EQ(site.Files.FileBytes(IdFile), "5");
    }
}

// The ids are taken before the first record is written: an id file that
// cannot be written ends the import with nothing written.
TEST(SiteImportInMemory, IdFileThatCannotBeWrittenEndsTheImportUnwritten)
{
    TMemorySite site;
    site.Files.FailWriteAfter(IdFile, 0, "Read-only file system");

    TSiteResult result = site.Run();

    ASSERT_TRUE(result.Run.Failure);
    EXPECT_EQ(result.Run.Failure->Reason, IdFile + ": cannot write: Read-only file system");
    EXPECT_EQ(result.Run.RecordsWritten, 0);
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
    EXPECT_EQ(site.Files.FileBytes(IdFile), "5");
}

struct TIdFileAfterCase {
    const char* Name;
    std::string IdFileBefore;
    // What the add form leaves in the id file during the import.
    std::function<void(TMemoryFileSystem& files)> Form;
    std::string IdFileAfter;
    std::optional<int64_t> NobodysNumber;
};

// The add form reads the id file before it locks it: its number may lower
// the file, or, written over the start of the import's longer number,
// leave one that nobody gave. The import looks again and mends both.
TEST(SiteImportInMemory, IdFileLoweredOrHoldingANumberNobodyGaveIsMended)
{
    const TIdFileAfterCase cases[] = {
        { "FormsNumberLowerThanTheImports", "9999",
            [](TMemoryFileSystem& files) { files.RewriteFile(IdFile, "10000"); }, "10002", std::nullopt },
        { "FormsShorterNumberOverTheImports", "9999",
            [](TMemoryFileSystem& files) { files.RewriteFile(IdFile, "6" + files.FileBytes(IdFile)->substr(1)); },
            "10002", 60002 },
        { "FormsNumberAfterTheImports", "9999", [](TMemoryFileSystem& files) { files.RewriteFile(IdFile, "10003"); },
            "10003", std::nullopt },
    };
    for (const TIdFileAfterCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemorySite site(row.IdFileBefore);
        site.Files.AfterAppendTo(LinksDb, [&] { row.Form(site.Files); });

        TSiteResult result = site.Run();

        EXPECT_TRUE(result.Run.Succeeded());
        EXPECT_EQ(result.Run.FirstNumber, 10001);
        EXPECT_EQ(site.Files.FileBytes(IdFile), row.IdFileAfter);
        EXPECT_EQ(result.IdFileNobodysNumber, row.NobodysNumber);
    }
}

// Ids the directory holds twice are named after every import, its own
// records or not: the add form and the admin give them without the locks.
TEST(SiteImportInMemory, EveryIdHeldTwiceIsNamed)
{
    TMemorySite site;
    site.Files.WriteFile(Validate, DirectoryRecord(3, "http://pending.example/"));
    site.Files.AfterAppendTo(LinksDb, [&] {
        site.Files.RewriteFile(Validate, DirectoryRecord(3, "http://pending.example/")
                + DirectoryRecord(7, "http://form.example/"));
    });

    TSiteResult result = site.Run();

    EXPECT_TRUE(result.Run.Succeeded());
    EXPECT_EQ(result.CollisionCount, 2);
    ASSERT_EQ(result.Collisions.size(), 2u);
    EXPECT_EQ(result.Collisions[0].Id, 3);
    ASSERT_EQ(result.Collisions[0].Holders.size(), 2u);
    EXPECT_EQ(result.Collisions[0].Holders[0].File, LinksDb);
    EXPECT_EQ(result.Collisions[0].Holders[0].Url, "http://b.example/");
    EXPECT_EQ(result.Collisions[0].Holders[1].File, Validate);
    EXPECT_EQ(result.Collisions[0].Holders[1].Url, "http://pending.example/");
    EXPECT_EQ(result.Collisions[1].Id, 7);
    ASSERT_EQ(result.Collisions[1].Holders.size(), 2u);
    EXPECT_EQ(result.Collisions[1].Holders[0].Url, "http://site1.example/");
    EXPECT_EQ(result.Collisions[1].Holders[1].Url, "http://form.example/");
}

struct TReadAsTheDirectoryCase {
    const char* Name;
    std::string DbBefore;
    std::string Duplicate; // the problem the list's first link meets
};

// The directory reads an id as Perl takes a number (a blank after its
// digits passed over, a byte-order mark before the first making it 0) and
// every line's address whatever its id: so does the import.
TEST(SiteImportInMemory, RecordsAreReadAsTheDirectorysSplitReadsThem)
{
    const std::string site1 = "|Old|http://site1.example/|1-Jan-2026|Arts||About||Kim|kim@example.com|0|No|No|0|0|Yes||No";
    const TReadAsTheDirectoryCase cases[] = {
        { "ByteOrderMarkBeforeTheFirstRecord", "\xEF\xBB\xBF" "1" + site1 + "\r\n",
            "\"http://site1.example/\" is a duplicate of id 0 in links.db" },
        { "BlankAfterTheIdsDigits", "3 " + site1 + "\n", "\"http://site1.example/\" is a duplicate of id 3 in links.db" },
    };
    for (const TReadAsTheDirectoryCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemorySite site;
        site.Files.WriteFile(LinksDb, row.DbBefore);

        TSiteResult result = site.Run();

        EXPECT_FALSE(result.Written);
        ASSERT_EQ(result.Check.Problems.Count, 1);
        EXPECT_EQ(result.Check.Problems.First[0].Text, row.Duplicate);
    }
}

struct TUnreadableCase {
    const char* Name;
    std::function<void(TMemoryFileSystem& files)> Fault;
    std::string Refusal;
};

// Each directory file that fails as the system makes it fail: the import
// names the file and the system's reason, and writes nothing.
TEST(SiteImportInMemory, DirectoryFileThatFailsEndsTheImportUnwritten)
{
    const TUnreadableCase cases[] = {
        { "ValidateUnreadable", [](TMemoryFileSystem& files) {
             files.WriteFile(Validate, "");
             files.FailRead(Validate, "Input/output error");
         },
            Validate + ": cannot read: Input/output error" },
        { "IdFileNotOpened", [](TMemoryFileSystem& files) { files.FailOpen(IdFile, "Permission denied"); },
            IdFile + ": cannot open: Permission denied" },
        { "IdFileUnreadable", [](TMemoryFileSystem& files) { files.FailRead(IdFile, "Input/output error"); },
            IdFile + ": cannot read: Input/output error" },
        { "CategoriesAFifo", [](TMemoryFileSystem& files) {
             files.RemoveFile(Categories);
             files.AddOther(Categories);
         },
            Categories + ": not a regular file (a FIFO, socket or device)" },
        { "LinksDbADanglingLink", [](TMemoryFileSystem& files) {
             files.RemoveFile(LinksDb);
             files.AddDanglingLink(LinksDb, "/gone/links.db");
         },
            LinksDb + ": a symbolic link to \"/gone/links.db\", which names no file" },
        { "LinksDbNotOpenedForAppending", [](TMemoryFileSystem& files) { files.FailOpen(LinksDb, "Permission denied"); },
            LinksDb + ": cannot open for appending: Permission denied" },
    };
    for (const TUnreadableCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemorySite site;
        // Named, so that links.db is opened first to append to it.
        site.Import.DbEncoding = TEncoding::Utf8;
        row.Fault(site.Files);

        EXPECT_EQ(site.RefusalOf(), row.Refusal);

        if (site.Files.LookAtPath(LinksDb).Kind == TPathKind::Regular) {
            EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
        }
        EXPECT_TRUE(site.Events.Names.empty());
    }
}

}

namespace {

// A browser's export, as Chrome writes one: folders in the bookmarks bar and
// in other bookmarks, a link directly in the bar, a bookmarklet, dates in
// seconds and in milliseconds (each at noon UTC, one day in any time zone),
// one link without a date and one from 1980.
const std::string ChromeExport = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    "<!-- This is an automatically generated file. -->\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL><p>\r\n"
    "    <DT><H3 ADD_DATE=\"1584273600\" PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\r\n"
    "    <DL><p>\r\n"
    "        <DT><H3>Computers</H3>\r\n        <DL><p>\r\n"
    "            <DT><H3>Linux</H3>\r\n            <DL><p>\r\n"
    "                <DT><A HREF=\"http://kernel.example/?a=1&amp;b=2\" ADD_DATE=\"1584273600\">Kernel &amp; co</A>\r\n"
    "                <DT><A HREF=\"javascript:alert(1)\" ADD_DATE=\"1584273600\">Alert</A>\r\n"
    "            </DL><p>\r\n"
    "        </DL><p>\r\n"
    "        <DT><A HREF=\"https://bar.example/\" ADD_DATE=\"1262347200000\">On the bar</A>\r\n"
    "    </DL><p>\r\n"
    "    <DT><H3>Other bookmarks</H3>\r\n    <DL><p>\r\n"
    "        <DT><H3>Arts</H3>\r\n        <DL><p>\r\n"
    "            <DT><A HREF=\"http://art.example/\">Art</A>\r\n"
    "            <DT><A HREF=\"http://old.example/\" ADD_DATE=\"315576000\">Old</A>\r\n"
    "        </DL><p>\r\n"
    "    </DL><p>\r\n"
    "</DL><p>\r\n";

std::string BookmarkRecord(int id, std::string_view title, std::string_view url, std::string_view date,
    std::string_view category)
{
    return std::to_string(id) + "|" + std::string(title) + "|" + std::string(url) + "|" + std::string(date) + "|"
        + std::string(category) + "||||||0|No|No|0|0|Yes||No\n";
}

// A site that reads bookmark files, its categories those of ChromeExport.
struct TBookmarkSite : TMemorySite {
    TBookmarkSite()
    {
        Files.WriteFile(Categories, "1|Arts|\n2|Computers/Linux|\n3|Computers/Internet|\n");
        Import.MakeLinkSource = LinkSourceMaker(TInputFormat::Recognized);
        Import.Placement.DatesAdded = true;
    }
};

}

// Each web link once, in the category of its folder below the browser's
// root folders, dated the day it was added; the bookmarklet left out, and
// the links without a usable date given the import's.
TEST(SiteImportInMemory, BookmarkFileTakesItsFoldersAsCategoriesAndItsDatesAdded)
{
    TBookmarkSite site;
    site.Import.Placement.FolderCategories = true;

    TSiteResult result = site.Run(ChromeExport);

    ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
    EXPECT_TRUE(result.Written);
    EXPECT_EQ(site.Files.FileBytes(LinksDb),
        DbBefore + BookmarkRecord(7, "Kernel &amp; co", "http://kernel.example/?a=1&b=2", "15-Mar-2020", "Computers/Linux")
            + BookmarkRecord(8, "On the bar", "https://bar.example/", "1-Jan-2010", "Arts")
            + BookmarkRecord(9, "Art", "http://art.example/", "22-Dec-2026", "Arts")
            + BookmarkRecord(10, "Old", "http://old.example/", "1-Jan-1980", "Arts"));
    ASSERT_EQ(result.Check.Warnings.Count, 1);
    EXPECT_EQ(result.Check.Warnings.First[0].Text,
        "warning: 1 link has no date added that the directory can use (none, 0, not a number, or of a year not of "
        "four digits) and takes the import's, 22-Dec-2026");
}

// A link's own category and date, of its folder and its date added, are
// held to links.def's rules as the import's are: a folder's category that
// the Category pattern refuses refuses the list, though the import's own
// category meets it.
TEST(SiteImportInMemory, LinksOwnCategoryAndDateAreHeldToTheColumnsRules)
{
    TBookmarkSite site;
    site.Import.Placement.FolderCategories = true;
    std::string def = ReadWholeFile(std::string(LINKS_DEF_FIXTURES) + "/links.def");
    for (auto [from, to] : { std::pair<std::string, std::string> { "\\&get_date,\t''", "\\&get_date,\t'-2026$'" },
             { "150,\t1,  '',\t\t''", "150,\t1,  '',\t\t'^[A-Za-z]+$'" } }) {
        size_t at = def.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        def.replace(at, from.size(), to);
    }
    site.Files.WriteFile(PathInFolder("site", "links.def"), def);
    site.Import.Values.ContactName = "Kim";
    site.Import.Values.ContactEmail = "kim@example.com";
    const std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Computers</H3>\n<DL><p>\n"
                             "<DT><H3>Linux</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"http://kernel.example/\" ADD_DATE=\"1584273600\">Kernel</A>\n"
                             "</DL><p>\n</DL><p>\n</DL><p>\n";

    TSiteResult result = site.Run(file);

    EXPECT_FALSE(result.Written);
    std::vector<std::string> problems;
    for (const TSiteFinding& problem : result.Check.Problems.First)
        problems.push_back(problem.Text);
    EXPECT_EQ(problems, (std::vector<std::string> { "Date: Invalid format", "Category: Invalid format" }));
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
}

// Every date the directory's form holds comes through, as the export writes
// it (noon of the day, here in UTC, one day in any time zone near it): the
// Unix epoch, the years before 1990, 2038 past a 32-bit clock, 2106 past an
// unsigned one. A 0, the tools' "unknown", a date not all digits, and none,
// take the import's.
TEST(SiteImportInMemory, EveryDateTheDirectoryHoldsIsTakenFromItsAddDate)
{
    struct TDateCase {
        const char* Name;
        std::string AddDate; // the attribute as written
        std::string Date;    // in the record
    };
    const TDateCase cases[] = {
        { "UnixEpoch", " ADD_DATE=\"43200\"", "1-Jan-1970" },
        { "LastDayBefore1990", " ADD_DATE=\"631108800\"", "31-Dec-1989" },
        { "LastDayOf2037", " ADD_DATE=\"2145873600\"", "31-Dec-2037" },
        { "DayA32BitClockEnds", " ADD_DATE=\"2147515200\"", "19-Jan-2038" },
        { "After2038", " ADD_DATE=\"2177496000\"", "1-Jan-2039" },
        { "DayAnUnsigned32BitClockEnds", " ADD_DATE=\"4294900800\"", "6-Feb-2106" },
        { "InMicroseconds", " ADD_DATE=\"4294900800000000\"", "6-Feb-2106" },
        { "ZeroIsUnknown", " ADD_DATE=\"0\"", "22-Dec-2026" },
        { "NegativeIsNoNumber", " ADD_DATE=\"-868878000\"", "22-Dec-2026" },
        { "Empty", " ADD_DATE=\"\"", "22-Dec-2026" },
        { "Missing", "", "22-Dec-2026" },
    };
    for (const TDateCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TBookmarkSite site;
        const std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://d.example/\""
            + row.AddDate + ">D</A>\n</DL><p>\n";

        TSiteResult result = site.Run(file);

        ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
        EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore + BookmarkRecord(7, "D", "http://d.example/", row.Date, "Arts"));
    }
}

// A category no page is for refuses the import, naming the folder, the
// links and the names nearest to it; a mapping of that folder mends it, and
// a date given for the import wins over the dates added.
TEST(SiteImportInMemory, BookmarkFolderWithoutACategoryRefusesUnlessMapped)
{
    TBookmarkSite site;
    site.Files.WriteFile(Categories, "1|Arts|\n2|Computers/Internet|\n");
    site.Import.Placement.FolderCategories = true;

    TSiteResult refused = site.Run(ChromeExport);

    EXPECT_FALSE(refused.Written);
    ASSERT_EQ(refused.Check.Problems.Count, 1);
    EXPECT_EQ(refused.Check.Problems.First[0].Text,
        "category \"Computers/Linux\" (the folder \"Bookmarks bar/Computers/Linux\", 1 link) is not in "
            + Categories + "; the nearest: \"Computers/Internet\", \"Arts\"");
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);

    site.Import.Placement.FolderMappings = { { "Computers", "Computers/Internet" } };
    site.Import.Placement.DatesAdded = false;
    TSiteResult mapped = site.Run(ChromeExport);

    ASSERT_TRUE(mapped.Check.Problems.Empty()) << mapped.Check.Problems.First[0].Text;
    std::optional<std::string> db = site.Files.FileBytes(LinksDb);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->substr(DbBefore.size(), db->find('\n', DbBefore.size()) + 1 - DbBefore.size()),
        BookmarkRecord(7, "Kernel &amp; co", "http://kernel.example/?a=1&b=2", "22-Dec-2026", "Computers/Internet"));
}

// Into a directory in code page 949 a UTF-8 file's Korean is converted, and
// a character that code page 949 cannot hold stays as its reference.
// --shorten cuts a title to its column before a character reference, never
// inside one, which the directory's page would show as it is.
TEST(SiteImportInMemory, ShortenCutsBeforeACharacterReference)
{
    TBookmarkSite site;
    site.Files.WriteFile(PathInFolder("site", "links.def"), ReadWholeFile(std::string(LINKS_DEF_FIXTURES) + "/links.def"));
    site.Import.Shorten = true;
    site.Import.Values.ContactName = "Kim";
    site.Import.Values.ContactEmail = "kim@example.com";
    // The title's column holds 75 bytes: 72 and the mark.
    const std::string title = std::string(68, 'A') + "&amp;" + std::string(10, 'Z');
    const std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://tools.example/\" "
                             "ADD_DATE=\"1584273600\">"
        + title + "</A>\n</DL><p>\n";

    TSiteResult result = site.Run(file);

    ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
    const std::string added = site.Files.FileBytes(LinksDb)->substr(DbBefore.size());
    EXPECT_TRUE(added.starts_with("7|" + std::string(68, 'A') + "...|http://tools.example/|")) << added;
}

TEST(SiteImportInMemory, BookmarkTextIsConvertedFromTheFilesCharset)
{
    TBookmarkSite site;
    site.Import.DbEncoding = TEncoding::Cp949;
    const std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                             "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n<DL><p>\n"
                             "<DT><A HREF=\"http://ko.example/\" ADD_DATE=\"1584273600\">\xED\x95\x9C \xF0\x9F\x98\x80</A>\n"
                             "</DL><p>\n";

    TSiteResult result = site.Run(file);

    ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
    EXPECT_EQ(site.Files.FileBytes(LinksDb),
        DbBefore + BookmarkRecord(7, "\xC7\xD1 &#128512;", "http://ko.example/", "15-Mar-2020", "Arts"));
}

struct TWesternCase {
    const char* Name;
    std::string File;
    std::optional<std::string> InputCharset;
    TEncoding Db;
    std::string Title; // as links.db holds it
};

// A file in a Western encoding, named by its META or by --input-encoding,
// is converted into links.db's encoding; a character that code page 949
// cannot hold becomes its numeric reference in a web page's text.
TEST(SiteImportInMemory, WesternEncodingsAreConvertedIntoLinksDbs)
{
    const std::string bookmarks = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                                  "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\n"
                                  "<DL><p>\n<DT><A HREF=\"http://cafe.example/\" ADD_DATE=\"1584273600\">Caf\xE9 \x80</A>\n"
                                  "</DL><p>\n";
    const std::string latin1 = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">\n"
                               "<DL><p>\n<DT><A HREF=\"http://cafe.example/\" ADD_DATE=\"1584273600\">Caf\xE9</A>\n"
                               "</DL><p>\n";
    const TWesternCase cases[] = {
        { "Windows1252IntoUtf8", bookmarks, std::nullopt, TEncoding::Utf8, "Caf\xC3\xA9 \xE2\x82\xAC" },
        // Code page 949 holds the euro sign (A2 E6), not the e with acute.
        { "Windows1252IntoCp949", bookmarks, std::nullopt, TEncoding::Cp949, "Caf&#233; \xA2\xE6" },
        { "Latin1IntoUtf8", latin1, std::nullopt, TEncoding::Utf8, "Caf\xC3\xA9" },
        { "NamedByTheUserOverTheMeta", latin1, "windows-1252", TEncoding::Utf8, "Caf\xC3\xA9" },
    };
    for (const TWesternCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TBookmarkSite site;
        site.Import.DbEncoding = row.Db;
        site.Import.InputCharset = row.InputCharset;

        TSiteResult result = site.Run(row.File);

        ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
        EXPECT_EQ(site.Files.FileBytes(LinksDb),
            DbBefore + BookmarkRecord(7, row.Title, "http://cafe.example/", "15-Mar-2020", "Arts"));
    }
}

// A folder is matched and named as the browser shows it, its references
// decoded: "Tools &amp; Toys" is the folder "Tools & Toys".
TEST(SiteImportInMemory, FolderMappedAndNamedAsTheBrowserShowsIt)
{
    TBookmarkSite site;
    site.Import.Placement.FolderCategories = true;
    const std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                             "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\n<DL><p>\n"
                             "<DT><H3>Tools &amp; Toys</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"http://toy.example/\" ADD_DATE=\"1584273600\">Toy</A>\n"
                             "</DL><p>\n</DL><p>\n</DL><p>\n";

    TSiteResult refused = site.Run(file);
    ASSERT_EQ(refused.Check.Problems.Count, 1);
    EXPECT_NE(refused.Check.Problems.First[0].Text.find("(the folder \"Bookmarks bar/Tools & Toys\", 1 link)"),
        std::string::npos)
        << refused.Check.Problems.First[0].Text;

    site.Import.Placement.FolderMappings = { { "Tools & Toys", "Arts" } };
    TSiteResult result = site.Run(file);
    ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
    EXPECT_EQ(site.Files.FileBytes(LinksDb),
        DbBefore + BookmarkRecord(7, "Toy", "http://toy.example/", "15-Mar-2020", "Arts"));
}

// A folder with a space is no category the directory can have: the refusal
// names the option that spells it as the directory does, and with it the
// spaces are "_"; a mapping still matches the folder as shown.
TEST(SiteImportInMemory, FolderSpacesTakenAsUnderscoresWhenAsked)
{
    TBookmarkSite site;
    site.Files.WriteFile(Categories, "1|Arts|\n2|Mozilla_Firefox|\n3|Mozilla_Firefox/Add_ons|\n");
    site.Import.Placement.FolderCategories = true;
    const std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                             "<DT><H3>Mozilla Firefox</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"http://ff.example/\" ADD_DATE=\"1584273600\">Ff</A>\n"
                             "<DT><H3>Add ons</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"http://addon.example/\" ADD_DATE=\"1584273600\">Addon</A>\n"
                             "</DL><p>\n</DL><p>\n</DL><p>\n";

    TSiteResult refused = site.Run(file);
    ASSERT_EQ(refused.Check.Problems.Count, 2);
    EXPECT_EQ(refused.Check.Problems.First[0].Text,
        "category \"Mozilla Firefox\" (the folder \"Mozilla Firefox\", 1 link) is not in " + Categories
            + "; the nearest: \"Mozilla_Firefox\", \"Mozilla_Firefox/Add_ons\", \"Arts\" "
              "(--folder-spaces-as-underscores takes each space as _)");

    site.Import.Placement.SpacesAsUnderscores = true;
    TSiteResult result = site.Run(file);
    ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
    EXPECT_EQ(site.Files.FileBytes(LinksDb),
        DbBefore + BookmarkRecord(7, "Ff", "http://ff.example/", "15-Mar-2020", "Mozilla_Firefox")
            + BookmarkRecord(8, "Addon", "http://addon.example/", "15-Mar-2020", "Mozilla_Firefox/Add_ons"));
}

// The export's links sit in one root folder of its own, marked as Firefox
// marks its other bookmarks: the directory's categories inside it come
// back whole, also those named like a browser's root.
TEST(SiteImportInMemory, CategoriesNamedLikeBrowsersRootsComeBackInsideTheMarkedRoot)
{
    TBookmarkSite site;
    site.Files.WriteFile(Categories, "1|Arts|\n2|Favorites|\n3|Favorites/Music|\n4|Music|\n5|Bookmarks_bar|\n");
    site.Import.Placement.FolderCategories = true;
    const std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                             "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                             "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
                             "<DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Links</H3>\n<DL><p>\n"
                             "<DT><H3>Favorites</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"http://f.example/\" ADD_DATE=\"1584273600\">F</A>\n"
                             "<DT><H3>Music</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"http://fm.example/\" ADD_DATE=\"1584273600\">FM</A>\n</DL><p>\n</DL><p>\n"
                             "<DT><H3>Music</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"http://m.example/\" ADD_DATE=\"1584273600\">M</A>\n</DL><p>\n"
                             "<DT><H3>Bookmarks_bar</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"http://bar.example/\" ADD_DATE=\"1584273600\">B</A>\n</DL><p>\n"
                             "</DL><p>\n</DL><p>\n";

    TSiteResult result = site.Run(file);

    ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
    EXPECT_EQ(site.Files.FileBytes(LinksDb),
        DbBefore + BookmarkRecord(7, "F", "http://f.example/", "15-Mar-2020", "Favorites")
            + BookmarkRecord(8, "FM", "http://fm.example/", "15-Mar-2020", "Favorites/Music")
            + BookmarkRecord(9, "M", "http://m.example/", "15-Mar-2020", "Music")
            + BookmarkRecord(10, "B", "http://bar.example/", "15-Mar-2020", "Bookmarks_bar"));
}

// A bookmark's attribute has lost its quotes already: an address that ends
// in a quote of its own keeps it, and no warning meant for the list's
// href="..." is given.
TEST(SiteImportInMemory, BookmarkAddressesKeepTheirOwnTrailingQuotes)
{
    TBookmarkSite site;
    const std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                             "<DT><A HREF=\"https://q.example.com/say'hi'\" ADD_DATE=\"1584273600\">Say</A>\n"
                             "<DT><A HREF=\"https://q.example.com/?q=&quot;x&quot;\" ADD_DATE=\"1584273600\">Q</A>\n"
                             "</DL><p>\n";

    TSiteResult result = site.Run(file);

    ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
    EXPECT_TRUE(result.Check.Warnings.Empty()) << result.Check.Warnings.First[0].Text;
    EXPECT_EQ(site.Files.FileBytes(LinksDb),
        DbBefore + BookmarkRecord(7, "Say", "https://q.example.com/say'hi'", "15-Mar-2020", "Arts")
            + BookmarkRecord(8, "Q", "https://q.example.com/?q=\"x\"", "15-Mar-2020", "Arts"));
}

namespace {

struct TBrowserCase {
    const char* Name;
    std::string File;
    std::optional<TEncoding> DbEncoding;
    std::string Added;
    // --root-folder's names.
    std::vector<std::string> RootFolders = {};
};

// Each browser's form as the facts of its exporter have it, imported with
// the folders as categories: every web link once, with its title, address,
// date, description and category.
const TBrowserCase BrowserCases[] = {
    { "Firefox",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- This is an automatically generated file.\n"
        "     It will be read and overwritten.\n     DO NOT EDIT! -->\n"
        "<meta http-equiv=\"Content-Security-Policy\"\n"
        "      content=\"default-src 'self'; script-src 'none'; img-src data: *; object-src 'none'\"></meta>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n\n<DL><p>\n"
        "    <DT><A HREF=\"place:type=6&sort=14&maxResults=10\" ADD_DATE=\"1584273600\">Recent Tags</A>\n"
        "    <DT><H3 ADD_DATE=\"1584273600\" LAST_MODIFIED=\"1584273600\" PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks "
        "Toolbar</H3>\n    <DL><p>\n        <DT><H3 ADD_DATE=\"1584273600\">Arts</H3>\n        <DL><p>\n"
        "            <DT><A HREF=\"http://art.example/\" ADD_DATE=\"1584273600\" LAST_MODIFIED=\"1584273600\" "
        "ICON_URI=\"http://art.example/favicon.ico\" TAGS=\"art,museum\" SHORTCUTURL=\"art\">Art &#39;n&#39; "
        "craft</A>\n<DD>Museums &amp; galleries\nover two lines\n        </DL><p>\n    </DL><p>\n"
        "    <DT><A HREF=\"javascript:void(0)\">Bookmarklet</A>\n"
        "    <DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Other Bookmarks</H3>\n    <DL><p>\n"
        "        <DT><A HREF=\"https://micro.example/\" ADD_DATE=\"1262347200000000\">Micro</A>\n    </DL><p>\n</DL>\n",
        std::nullopt,
        "7|Art 'n' craft|http://art.example/|15-Mar-2020|Arts||Museums &amp; galleries over two lines||||0|No|No|0|0|Yes||No\n"
        "8|Micro|https://micro.example/|1-Jan-2010|Arts||||||0|No|No|0|0|Yes||No\n" },
    { "InternetExplorerInCodePage949",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- This is an automatically generated file. -->\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
        "    <DT><H3 FOLDED ADD_DATE=\"1584273600\">Computers</H3>\n    <DL><p>\n"
        "        <DT><A HREF=\"http://ie.example/\" ADD_DATE=\"1584273600\" LAST_VISIT=\"1584273600\" "
        "LAST_MODIFIED=\"1584273600\" >\xC7\xD1\xB1\xB9</A>\n    </DL><p>\n</DL><p>\n",
        TEncoding::Cp949,
        "7|\xC7\xD1\xB1\xB9|http://ie.example/|15-Mar-2020|Computers||||||0|No|No|0|0|Yes||No\n" },
    { "Safari",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<HTML>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n<Title>Bookmarks</Title>\n"
        "<H1>Bookmarks</H1>\n<DT><H3 FOLDED>Favorites</H3>\n<DL><p>\n<DT><A HREF=\"https://safari.example/\">Safari</A>\n"
        "</DL><p>\n<DT><H3 FOLDED>Arts</H3>\n<DL><p>\n<DT><A HREF=\"http://s2.example/\"></A>\n</DL><p>\n</HTML>\n",
        std::nullopt,
        "7|Safari|https://safari.example/|22-Dec-2026|Arts||||||0|No|No|0|0|Yes||No\n"
        "8|http://s2.example/|http://s2.example/|22-Dec-2026|Arts||||||0|No|No|0|0|Yes||No\n" },
    // A root folder in a language the names do not know, marked as the
    // browsers mark theirs; a folder below the root so named is no root.
    { "RootMarkedInAnotherLanguage",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
        "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Lesezeichenleiste</H3>\n<DL><p>\n<DT><H3>Arts</H3>\n<DL><p>\n"
        "<DT><A HREF=\"http://de.example/\" ADD_DATE=\"1584273600\">De</A>\n</DL><p>\n</DL><p>\n"
        "<DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Autres</H3>\n<DL><p>\n<DT><H3>Computers</H3>\n<DL><p>\n"
        "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Linux</H3>\n<DL><p>\n"
        "<DT><A HREF=\"http://fr.example/\" ADD_DATE=\"1584273600\">Fr</A>\n</DL><p>\n</DL><p>\n</DL><p>\n</DL><p>\n",
        std::nullopt,
        "7|De|http://de.example/|15-Mar-2020|Arts||||||0|No|No|0|0|Yes||No\n"
        "8|Fr|http://fr.example/|15-Mar-2020|Computers/Linux||||||0|No|No|0|0|Yes||No\n" },
    // Chrome in German marks only its bar; its other roots follow the bar,
    // beside it.
    { "ChromeInGerman",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<!-- This is an automatically generated file.\r\n"
        "     It will be read and overwritten.\r\n     DO NOT EDIT! -->\r\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
        "<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL><p>\r\n"
        "    <DT><H3 ADD_DATE=\"1584273600\" LAST_MODIFIED=\"1584273600\" PERSONAL_TOOLBAR_FOLDER=\"true\">"
        "Lesezeichenleiste</H3>\r\n    <DL><p>\r\n        <DT><H3 ADD_DATE=\"1584273600\">Arts</H3>\r\n"
        "        <DL><p>\r\n            <DT><A HREF=\"http://de.example/\" ADD_DATE=\"1584273600\">De</A>\r\n"
        "        </DL><p>\r\n    </DL><p>\r\n"
        "    <DT><H3 ADD_DATE=\"1584273600\" LAST_MODIFIED=\"1584273600\">Weitere Lesezeichen</H3>\r\n"
        "    <DL><p>\r\n        <DT><H3 ADD_DATE=\"1584273600\">Computers</H3>\r\n        <DL><p>\r\n"
        "            <DT><A HREF=\"http://weitere.example/\" ADD_DATE=\"1584273600\">Weitere</A>\r\n"
        "        </DL><p>\r\n    </DL><p>\r\n</DL><p>\r\n",
        std::nullopt,
        "7|De|http://de.example/|15-Mar-2020|Arts||||||0|No|No|0|0|Yes||No\n"
        "8|Weitere|http://weitere.example/|15-Mar-2020|Computers||||||0|No|No|0|0|Yes||No\n" },
    // Safari's Reading List is a root by its id: its links take the run's
    // category.
    { "SafariReadingList",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<HTML>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n<Title>Bookmarks</Title>\n"
        "<H1>Bookmarks</H1>\n<DT><H3 FOLDED>Favourites</H3>\n<DL><p>\n<DT><H3 FOLDED>Computers</H3>\n<DL><p>\n"
        "<DT><A HREF=\"https://safari.example/\">Safari</A>\n</DL><p>\n</DL><p>\n"
        "<DT><H3 FOLDED id=\"com.apple.ReadingList\">Reading List</H3>\n<DL><p>\n"
        "<DT><A HREF=\"https://later.example/\">Later</A>\n<DD>A preview of the page\n</DL><p>\n</HTML>\n",
        std::nullopt,
        "7|Safari|https://safari.example/|22-Dec-2026|Computers||||||0|No|No|0|0|Yes||No\n"
        "8|Later|https://later.example/|22-Dec-2026|Arts||A preview of the page||||0|No|No|0|0|Yes||No\n" },
    // A root no mark or shape shows, named with --root-folder.
    { "RootNamedByTheUser",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Weitere Lesezeichen</H3>\n<DL><p>\n"
        "<DT><H3>Computers</H3>\n<DL><p>\n<DT><A HREF=\"http://w.example/\" ADD_DATE=\"1584273600\">W</A>\n"
        "</DL><p>\n</DL><p>\n</DL><p>\n",
        std::nullopt, "7|W|http://w.example/|15-Mar-2020|Computers||||||0|No|No|0|0|Yes||No\n",
        { "weitere lesezeichen" } },
    { "LowerCaseUnquoted",
        "<!doctype netscape-bookmark-file-1>\n<dl><p>\n<dt><h3>Computers</h3>\n<dl><p>\n<dt><h3>Linux</h3>\n<dl><p>\n"
        "<dt><a href=http://low.example/ add_date=1584273600 private=1 toread=1>Low</a>\n<dd>Lower case\n"
        "</dl><p>\n</dl><p>\n</dl><p>\n",
        std::nullopt,
        "7|Low|http://low.example/|15-Mar-2020|Computers/Linux||Lower case||||0|No|No|0|0|Yes||No\n" },
};

}

TEST(SiteImportInMemory, EachBrowsersFormImportsEveryWebLinkOnce)
{
    for (const TBrowserCase& row : BrowserCases) {
        SCOPED_TRACE(row.Name);
        TBookmarkSite site;
        site.Files.WriteFile(Categories, "1|Arts|\n2|Computers|\n3|Computers/Linux|\n");
        site.Import.Placement.FolderCategories = true;
        site.Import.DbEncoding = row.DbEncoding;
        site.Import.Placement.RootFolders = row.RootFolders;

        TSiteResult result = site.Run(row.File);

        ASSERT_TRUE(result.Check.Problems.Empty()) << result.Check.Problems.First[0].Text;
        EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore + row.Added);
    }
}

namespace {

// The links.def every directory ships, its address moved by $db_url to a
// column of another name, "Site URL" at 7, while the column named URL stays
// at 2.
std::string SiteUrlLinksDef()
{
    std::string text = ReadWholeFile(std::string(LINKS_DEF_FIXTURES) + "/links.def");
    for (auto [from, to] : { std::pair<std::string, std::string> { "\tImage\t\t=> [7,", "\t'Site URL'\t=> [7," },
             { "$db_url = 2;", "$db_url = 7;" } }) {
        size_t at = text.find(from);
        if (at == std::string::npos)
            throw std::logic_error("the stock links.def holds no " + from);
        text.replace(at, from.size(), to);
    }
    return text;
}

// A record of that directory: its address at 7, and at 2 what the column
// named URL held before the keeper moved it.
std::string SiteUrlRecord(int id, std::string_view before, std::string_view url)
{
    return std::to_string(id) + "|Old " + std::to_string(id) + "|" + std::string(before) + "|1-Jan-2026|Arts||About|"
        + std::string(url) + "|Kim|kim@example.com|0|No|No|0|0|Yes||No\n";
}

}

TEST(SiteImportInMemory, DuplicatesAreLookedForInTheColumnOfDbUrl)
{
    TMemorySite site;
    const std::string held
        = SiteUrlRecord(1, "http://", "http://held.example/") + SiteUrlRecord(3, "http://old.example/", "http://b.example/");
    site.Files.WriteFile(PathInFolder("site", "links.def"), SiteUrlLinksDef());
    site.Files.WriteFile(LinksDb, held);
    site.Import.Values.ContactName = "Kim";
    site.Import.Values.ContactEmail = "kim@example.com";

    TSiteResult refused = site.Run("<a href=http://held.example/><b>H</b></a>\nH<br>");
    EXPECT_FALSE(refused.Written);
    ASSERT_EQ(refused.Check.Problems.Count, 1);
    EXPECT_EQ(refused.Check.Problems.First[0].Text, "\"http://held.example/\" is a duplicate of id 1 in links.db");
    ASSERT_EQ(refused.Check.Warnings.Count, 1);
    EXPECT_EQ(refused.Check.Warnings.First[0].Text,
        "warning: " + PathInFolder("site", "links.def")
            + ":51: $db_url names column 7 (\"Site URL\"), not the column named URL (2): the address goes to column "
              "7, as the directory's scripts take it");

    // What column 2 holds is no address of the directory's; the new record's
    // address goes to 7, the column named URL keeping its default.
    TSiteResult written = site.Run("<a href=http://old.example/><b>O</b></a>\nAbout O<br>");
    ASSERT_TRUE(written.Written) << written.Check.Problems.First[0].Text;
    EXPECT_EQ(site.Files.FileBytes(LinksDb),
        held + "7|O|http://|22-Dec-2026|Arts||About O|http://old.example/|Kim|kim@example.com|0|No|No|0|0|Yes||No\n");
}

// The data folder named: the admin folder above it holds links.def, which
// the import reads; without one there, the record is the LINKS 2.5 one.
TEST(SiteImportInMemory, DataFolderNamedTakesTheLinksDefOfTheFolderAboveIt)
{
    struct TCase {
        const char* Name;
        std::string Folder;
        std::optional<std::string> LinksDef;
    };
    const TCase cases[] = {
        { "a data folder", Data, PathInFolder("site", "links.def") },
        { "a data folder with a separator after it", PathInFolder(Data, ""), PathInFolder("site", "links.def") },
        { "the admin folder", "site", PathInFolder("site", "links.def") },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemoryFileSystem files;
        files.WriteFile(LinksDb, "");
        files.WriteFile(PathInFolder("site", "links.def"), "%db_def = (ID => [0, 'numer', 5, 8, 1, '', '']);\n");
        EXPECT_EQ(FindSiteFiles(files, row.Folder).LinksDef, row.LinksDef);
    }
    TMemoryFileSystem bare;
    bare.WriteFile(LinksDb, "");
    EXPECT_EQ(FindSiteFiles(bare, Data).LinksDef, std::nullopt);
    EXPECT_EQ(FindSiteFiles(bare, Data).LinksDb, LinksDb);
}

// Through the data folder, the rules of links.def hold: before, a data
// folder named gave no links.def, and the 18 standard fields went into a
// directory whose columns are others.
TEST(SiteImportInMemory, DataFolderNamedIsImportedIntoByItsLinksDef)
{
    TMemorySite site;
    site.Files.WriteFile(PathInFolder("site", "links.def"),
        ReadWholeFile(std::string(LINKS_DEF_FIXTURES) + "/links-edited.def"));
    site.Import.Values.ContactName = "Kim";
    site.Import.Values.ContactEmail = "nobody";

    site.Import.Files = FindSiteFiles(site.Files, Data);
    site.Files.WriteFile(site.Import.InputPath, SampleList(1));
    TSettledImport settled(site.Import);
    RefuseValuesTheSiteRejects(settled);
    ImportIntoSite(settled, site.Events);
    const TSiteResult& result = site.Events.Result;

    EXPECT_FALSE(result.Written);
    ASSERT_EQ(result.Check.Problems.Count, 1);
    EXPECT_EQ(result.Check.Problems.First[0].Text, "Contact Email: Invalid format");
    EXPECT_EQ(site.Files.FileBytes(LinksDb), DbBefore);
}
