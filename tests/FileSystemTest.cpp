// The converter against a real file system that fails: a file size limit, a
// full disk, a links.db that its user may not write.

#include "tests/Process.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Large enough that the records cannot fit under either limit used below, 100000 bytes or a disk
// of 64k, so the write must fail part of the way through.
constexpr int LinksInLargeList = 20000;

// links.db after a failed write: the old content, then the first records of
// the run, each whole; the command says why it failed and which records
// went in.
void ExpectOldContentAndWholeRecords(const std::string& dbPath, const std::string& old, const std::string& error,
    const std::string& reason)
{
    // The expected count is not fixed in advance, since it depends on how much fitted. It is taken
    // from the file and then used to build both the exact records and the exact message.
    std::string db = ReadWholeFile(dbPath);
    ASSERT_TRUE(db.starts_with(old));
    std::string added = db.substr(old.size());
    ASSERT_FALSE(added.empty()) << "the records that fitted were lost";
    // Each whole record ends in one LF, so counting them gives the number of whole records. A
    // partial record after the last LF adds nothing to the count, but makes the comparison with
    // SampleRecords fail.
    int64_t records = std::count(added.begin(), added.end(), '\n');
    // If the whole list had gone in, the limit was never reached and the test would prove nothing.
    ASSERT_LT(records, LinksInLargeList);
    EXPECT_EQ(added, SampleRecords(static_cast<int>(records), 1));
    // The ids start at 1 because the runs pass "-n 0". With 700 records, for example, the second
    // line must say "700 records (1 to 700)".
    EXPECT_EQ(error,
        "quorvane-convert: " + dbPath + ": cannot write: " + reason + "\nquorvane-convert: " + std::to_string(records)
            + " records (1 to " + std::to_string(records) + ") were appended to " + dbPath + " before the failure\n");
}

TEST(FileSystem, FileSizeLimitKeepsWholeRecordsAndFails)
{
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "list.html", SampleList(LinksInLargeList));
    const std::string old = "1|old||||||||||||||||\r\n";
    WriteWholeFile(directory / "links.db", old);

    // The date, category, name and email are given as empty so that the records match
    // SampleRecords without settings, whatever the defaults are.
    TProcessResult result = RunProcess({ CONVERT_PROGRAM, "-q", "-n", "0", "--db", directory / "links.db", "--date=",
                                           "--category=", "--name=", "--email=", "list.html" },
        { directory.Path().string(), "", [] {
             // By default, going over the file size limit kills the process with this signal.
             // Ignored, and an ignored signal stays so across exec, it lets the write fail with
             // "File too large", which the program can report.
             std::signal(SIGXFSZ, SIG_IGN);
             // Soft and hard limit are both 100000 bytes. They are set in the child, so the test
             // program's own files are not limited.
             rlimit limit { 100000, 100000 };
             ::setrlimit(RLIMIT_FSIZE, &limit);
         } });

    EXPECT_EQ(result.ExitStatus, 1);
    ExpectOldContentAndWholeRecords(directory / "links.db", old, result.Error, "File too large");
}

// Gives a test a tmpfs of 64k mounted inside a temporary directory. Mounting needs rights that an
// ordinary run lacks, and then the test is skipped. The mount has to go before Directory_ is
// destroyed, which holds because TearDown runs before the members' destructors.
class TSmallFileSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mount_ = (Directory_.Path() / "disk").string();
        fs::create_directory(Mount_);
        if (::mount("tmpfs", Mount_.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights): " << std::strerror(errno);
        // Set after the mount has succeeded, because TearDown runs after a skip as well and must
        // not unmount what was never mounted.
        Mounted_ = true;
    }
    void TearDown() override
    {
        // MNT_DETACH takes the mount out of the tree at once, even if something still has a file
        // open on it.
        if (Mounted_)
            ::umount2(Mount_.c_str(), MNT_DETACH);
    }

    TTemporaryDirectory Directory_;
    std::string Mount_;
    bool Mounted_ = false;
};

TEST_F(TSmallFileSystem, FullDiskKeepsWholeRecordsAndFails)
{
    // The list lies outside the small disk, so the room there goes to links.db alone.
    WriteWholeFile(Directory_ / "list.html", SampleList(LinksInLargeList));
    const std::string db = Mount_ + "/links.db";
    const std::string old = "1|old||||||||||||||||\r\n";
    WriteWholeFile(db, old);

    TProcessResult result = RunProcess({ CONVERT_PROGRAM, "-q", "-n", "0", "--db", db, "--date=", "--category=",
                                           "--name=", "--email=", "list.html" },
        { Directory_.Path().string() });

    EXPECT_EQ(result.ExitStatus, 1);
    ExpectOldContentAndWholeRecords(db, old, result.Error, "No space left on device");
}

TEST(FileSystem, ReadOnlyDbFailsAfterTheFirstLinkAndStaysUnchanged)
{
    TTemporaryDirectory directory;
    // The directory is opened to everyone because the run may go to another user. Any refusal then
    // comes from the mode of links.db and not from the directory.
    fs::permissions(directory.Path(), fs::perms::all);
    WriteWholeFile(directory / "list.html", SampleList(2));
    const std::string old = "1|old||||||||||||||||\r\n";
    WriteWholeFile(directory / "links.db", old);
    fs::permissions(directory / "links.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // Root writes whatever the modes say: the run goes to an ordinary user.
    TProcessResult result = RunProcess({ CONVERT_PROGRAM, "-n", "0", "list.html" }, { directory.Path().string(), "", [] {
        // The group is changed first: once the user is no longer root, the right to change it is
        // gone. Status 125 tells a failed change apart from the program's own exit status of 1.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(125);
    } });

    if (result.ExitStatus == 125)
        GTEST_SKIP() << "cannot become an unprivileged user here, and root may write any file";
    EXPECT_EQ(result.ExitStatus, 1);
    // The list has two links but the output shows one: a link is logged before its record is
    // written, and the run stops at the first record that cannot be.
    EXPECT_EQ(result.Output, "http://site1.example/\nTitle 1\nAbout 1\n");
    EXPECT_EQ(result.Error, "quorvane-convert: links.db: cannot open for appending: Permission denied\n");
    EXPECT_EQ(ReadWholeFile(directory / "links.db"), old);
}

// A links.db that may be written but not read: whether it ends inside a line
// cannot be seen, so a run refuses it rather than join a record to its last
// line; an empty one takes records.
TEST(FileSystem, WriteOnlyDbIsAppendedToOnlyWhenEmpty)
{
    struct TCase {
        const char* Name;
        std::string DbBefore;
        int ExitStatus;
        std::string Error;
        std::string DbAfter;
    };
    // "1|unfinished" lacks a line end, so a record appended to it would become part of that line.
    // An empty file has no last line to damage, and the same mode is then no obstacle.
    const TCase cases[] = {
        { "EndingInsideALine", "1|unfinished", 1,
            "quorvane-convert: links.db: cannot read its last line, which a new record might then join: Permission "
            "denied\n",
            "1|unfinished" },
        { "Empty", "", 0, "quorvane-convert: 2 records (1 to 2) appended to links.db\n", SampleRecords(2, 1) },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TTemporaryDirectory directory;
        fs::permissions(directory.Path(), fs::perms::all);
        WriteWholeFile(directory / "list.html", SampleList(2));
        WriteWholeFile(directory / "links.db", row.DbBefore);
        fs::permissions(directory / "links.db", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);

        TProcessResult result = RunProcess({ CONVERT_PROGRAM, "-q", "-n", "0", "--date=", "--category=", "--name=",
                                               "--email=", "list.html" },
            { directory.Path().string(), "", [] {
                 // As root the mode would not bind and the read would succeed, so the run must
                 // give up root or be skipped.
                 if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                     ::_exit(125);
             } });

        if (result.ExitStatus == 125)
            GTEST_SKIP() << "cannot become an unprivileged user here, and root may read any file";
        EXPECT_EQ(result.ExitStatus, row.ExitStatus);
        EXPECT_EQ(result.Error, row.Error);
        // The test needs to read the file back itself, and the write-only mode would stop it when
        // it is not run as root. The option add leaves the other bits as they are.
        fs::permissions(directory / "links.db", fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(ReadWholeFile(directory / "links.db"), row.DbAfter);
    }
}

}
