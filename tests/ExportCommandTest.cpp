// quorvane-export run as the user runs it, on the files it writes: never
// over a file of the directory, the file it replaces kept whole until the
// new one is, and nothing of a half-written file left behind.

#include "tests/Process.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string StracePath = "/usr/bin/strace";

std::string Records(int count)
{
    std::string records;
    for (int id = 1; id <= count; ++id)
        records += std::to_string(id) + "|Title " + std::to_string(id) + "|http://site" + std::to_string(id)
            + ".example/|1-Jan-2026|Arts||About " + std::to_string(id) + "||Kim|kim@example.com|0|No|No|0|0|Yes||No\n";
    return records;
}

// The admin folder S, with links.def, and S/data with the directory's files.
void WriteSite(const TTemporaryDirectory& directory, const std::string& db)
{
    fs::create_directories(directory.Path() / "S/data");
    WriteWholeFile(directory / "S/links.def", ReadWholeFile(std::string(LINKS_DEF_FIXTURES) + "/links.def"));
    WriteWholeFile(directory / "S/data/links.db", db);
    WriteWholeFile(directory / "S/data/linksid.txt", "9");
    WriteWholeFile(directory / "S/data/categories.db", "1|Arts|\n");
    WriteWholeFile(directory / "S/data/validate.db", "");
}

// Every file under the folder, by its path from it, with its bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            files[fs::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path().string());
    }
    return files;
}

bool StraceRuns()
{
    return RunProcess({ StracePath, "-f", "-o", "/dev/null", "/bin/true" }).ExitStatus == 0;
}

}

// links.db read into the file that replaces it would be gone: each file of
// the directory is refused as the output, by what it is, whatever path
// names it, and nothing is written.
TEST(ExportCommand, OutputThatIsAFileTheExportReadsIsRefused)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string Error;
    };
    const TCase cases[] = {
        { "the links.db of --db", { "--db", "S/data/links.db", "-o", "S/data/links.db" },
            "quorvane-export: S/data/links.db (--output) is S/data/links.db, the directory's links.db that the export "
            "reads: nothing was written\n" },
        { "a link to it", { "--db", "S/data/links.db", "--output", "alias.html" },
            "quorvane-export: alias.html (--output) is S/data/links.db, the directory's links.db that the export "
            "reads: nothing was written\n" },
        { "another path to it", { "--db", "S/data/links.db", "-o", "S/../S/data/links.db" },
            "quorvane-export: S/../S/data/links.db (--output) is S/data/links.db, the directory's links.db that the "
            "export reads: nothing was written\n" },
        { "the links.db of --site", { "--site", "S", "-o", "S/data/links.db" },
            "quorvane-export: S/data/links.db (--output) is S/data/links.db, the directory's links.db that the export "
            "reads: nothing was written\n" },
        { "links.def", { "--site", "S", "-o", "S/links.def" },
            "quorvane-export: S/links.def (--output) is S/links.def, the directory's links.def that the export "
            "reads: nothing was written\n" },
        { "categories.db", { "--site", "S/data", "-o", "S/data/categories.db" },
            "quorvane-export: S/data/categories.db (--output) is S/data/categories.db, the directory's categories.db "
            "that the export reads: nothing was written\n" },
        { "the id file", { "--site", "S", "--output=S/data/linksid.txt" },
            "quorvane-export: S/data/linksid.txt (--output) is S/data/linksid.txt, the directory's linksid.txt that "
            "the export reads: nothing was written\n" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TTemporaryDirectory directory;
        WriteSite(directory, Records(2));
        fs::create_symlink("S/data/links.db", directory.Path() / "alias.html");
        std::map<std::string, std::string> before = FilesIn(directory.Path());
        std::vector<std::string> command { EXPORT_PROGRAM };
        command.insert(command.end(), row.Arguments.begin(), row.Arguments.end());

        TProcessResult result = RunProcess(command, { directory.Path().string() });

        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Error, row.Error);
        EXPECT_EQ(FilesIn(directory.Path()), before);
        EXPECT_TRUE(fs::is_symlink(directory.Path() / "alias.html"));
    }
}

// A links.db that does not open is refused with the system's reason, as
// the converter refuses its input: a folder is no missing file.
TEST(ExportCommand, LinksDbThatDoesNotOpenIsRefusedWithTheSystemsReason)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string Error;
    };
    const TCase cases[] = {
        { "a folder", { "--db", "folder" }, "quorvane-export: folder: cannot open: Is a directory\n" },
        { "a missing file", { "--db", "nosuch.db" },
            "quorvane-export: nosuch.db: cannot open: No such file or directory\n" },
        { "a FIFO", { "--db", "fifo" },
            "quorvane-export: fifo: cannot open: not a regular file (a FIFO, socket or device)\n" },
        { "a directory without links.db", { "--site", "S/data" },
            "quorvane-export: S/data/links.db: cannot open: No such file or directory\n" },
    };
    TTemporaryDirectory directory;
    WriteSite(directory, "");
    fs::remove(directory.Path() / "S/data/links.db");
    fs::create_directory(directory.Path() / "folder");
    ASSERT_EQ(::mkfifo((directory.Path() / "fifo").c_str(), 0644), 0);
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        std::vector<std::string> command { EXPORT_PROGRAM };
        command.insert(command.end(), row.Arguments.begin(), row.Arguments.end());

        TProcessResult result = RunProcess(command, { directory.Path().string() });

        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Error, row.Error);
        EXPECT_EQ(result.Output, "");
    }
}

// The list names each link it cannot carry by its id, and its summary
// counts them after the links written.
TEST(ExportCommand, ListSummaryCountsTheLinksLeftOut)
{
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "links.db",
        Records(2) + "3|Three|https://three.example/|1-Jan-2026|Arts||About||Kim|kim@example.com|0|No|No|0|0|Yes||No\n");

    TProcessResult result = RunProcess({ EXPORT_PROGRAM, "--db", "links.db", "--format", "list", "-o", "list.html" },
        { directory.Path().string() });

    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Error, "quorvane-export: id 3: left out: its address \"https://three.example/\" does not begin "
                            "with http://\n"
                            "quorvane-export: 2 links of links.db written to list.html, 1 left out\n");
}

// The sanitizers' runtime makes write calls of its own, which a failure
// injected into the program's writes would hit instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizers = true;
#else
constexpr bool UnderSanitizers = false;
#endif

// A write that fails part way, by the file size limit, by a full disk, or
// a stop by a signal between two writes: the file written before is there
// whole, and no half of the new one is left beside it.
TEST(ExportCommand, ExportThatFailsPartWayLeavesTheEarlierFileWhole)
{
    struct TCase {
        const char* Name;
        // The export's command line before the program, empty for none.
        std::vector<std::string> Tracer;
        bool FileSizeLimit;
        int ExitStatus;
        int Signal;
        std::string Error;
    };
    const TCase cases[] = {
        { "the file size limit", {}, true, 1, 0,
            "quorvane-export: out/bookmarks.html: cannot be written: File too large\n" },
        { "a full disk at the second write",
            { StracePath, "-f", "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=2" }, false,
            1, 0, "quorvane-export: out/bookmarks.html: cannot be written: No space left on device\n" },
        { "SIGTERM at the second write",
            { StracePath, "-f", "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:signal=SIGTERM:when=2" },
            false, -1, SIGTERM, "" },
        { "SIGINT at the third write",
            { StracePath, "-f", "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:signal=SIGINT:when=3" },
            false, -1, SIGINT, "" },
    };
    const std::string earlier = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n</DL><p>\n";
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        if (!row.Tracer.empty() && !StraceRuns())
            GTEST_SKIP() << "strace cannot trace a child here";
        if (!row.Tracer.empty() && UnderSanitizers)
            GTEST_SKIP() << "under the sanitizers, whose runtime writes too, failures are injected by the file size "
                            "limit only";
        TTemporaryDirectory directory;
        // About 1.3 MB of bookmarks, written in pieces of 256 KiB.
        WriteWholeFile(directory / "links.db", Records(10000));
        fs::create_directory(directory.Path() / "out");
        WriteWholeFile(directory / "out/bookmarks.html", earlier);
        std::vector<std::string> command = row.Tracer;
        for (const char* argument : { EXPORT_PROGRAM, "--db", "links.db", "-o", "out/bookmarks.html" })
            command.emplace_back(argument);
        TProcessOptions options { directory.Path().string() };
        if (row.FileSizeLimit) {
            options.PrepareChild = [] {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit { 100000, 100000 };
                ::setrlimit(RLIMIT_FSIZE, &limit);
            };
        }

        TProcessResult result = RunProcess(command, options);

        EXPECT_EQ(result.ExitStatus, row.ExitStatus) << result.Error;
        EXPECT_EQ(result.Signal, row.Signal);
        if (row.Signal == 0) {
            EXPECT_EQ(result.Error, row.Error);
        }
        EXPECT_EQ(FilesIn(directory.Path() / "out"), (std::map<std::string, std::string> { { "bookmarks.html", earlier } }));
    }
}

// The file replaced keeps its permissions; a new one gets those the umask
// gives; a link named is followed, its target replaced and the link kept;
// "-" is standard output.
TEST(ExportCommand, FileWrittenTakesThePermissionsOfTheFileReplacedOrOfTheUmask)
{
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "links.db", Records(1));
    WriteWholeFile(directory / "private.html", "old");
    ASSERT_EQ(::chmod((directory / "private.html").c_str(), 0600), 0);
    fs::create_symlink("private.html", directory.Path() / "link.html");
    auto exportTo = [&](const char* output) {
        return RunProcess({ EXPORT_PROGRAM, "--db", "links.db", "-o", output },
            { directory.Path().string(), "", [] { ::umask(027); } });
    };
    auto modeOf = [&](const char* name) {
        struct stat status {};
        ::stat((directory / name).c_str(), &status);
        return status.st_mode & 07777;
    };

    TProcessResult fresh = exportTo("new.html");
    TProcessResult replaced = exportTo("private.html");
    TProcessResult throughLink = exportTo("link.html");
    TProcessResult standard = exportTo("-");

    EXPECT_EQ(fresh.ExitStatus, 0) << fresh.Error;
    EXPECT_EQ(modeOf("new.html"), 0640u);
    EXPECT_EQ(replaced.ExitStatus, 0) << replaced.Error;
    EXPECT_EQ(modeOf("private.html"), 0600u);
    EXPECT_EQ(throughLink.ExitStatus, 0) << throughLink.Error;
    EXPECT_TRUE(fs::is_symlink(directory.Path() / "link.html"));
    EXPECT_EQ(ReadWholeFile(directory / "private.html"), ReadWholeFile(directory / "new.html"));
    EXPECT_NE(ReadWholeFile(directory / "new.html").find("http://site1.example/"), std::string::npos);
    EXPECT_EQ(standard.ExitStatus, 0) << standard.Error;
    EXPECT_EQ(standard.Output, ReadWholeFile(directory / "new.html"));
    EXPECT_FALSE(fs::exists(directory.Path() / "-"));
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string> { "link.html", "links.db", "new.html", "private.html" }));
}
