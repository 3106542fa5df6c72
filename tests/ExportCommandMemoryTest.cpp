// quorvane-export over a file system in memory: the file it writes replaces
// the one there only once whole, and a failure at any step of the writing
// leaves that file as it was and nothing of the new one beside it.

#include "cli/ExportCommand.h"
#include "testkit/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Records(int count)
{
    std::string records;
    for (int id = 1; id <= count; ++id)
        records += std::to_string(id) + "|Title " + std::to_string(id) + "|http://site" + std::to_string(id)
            + ".example/|1-Jan-2026|Arts||About " + std::to_string(id) + "||Kim|kim@example.com|0|No|No|0|0|Yes||No\n";
    return records;
}

struct TExported {
    int ExitStatus = 0;
    std::string Output;
    std::string Error;
};

TExported Export(TMemoryFileSystem& files, const std::vector<std::string>& arguments)
{
    TExported result;
    TExportStreams streams {
        [&](std::string_view text) {
            result.Output += text;
            return std::string();
        },
        [&](std::string_view text) { result.Error += text; },
    };
    result.ExitStatus = RunExportCommand(arguments, files, streams);
    return result;
}

const std::string Earlier = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n</DL><p>\n";

}

// A failure in making the new file, in writing it, in reading links.db
// while it is written, or in putting it in the old one's place: the file
// written before is there whole, and no part of the new one is left.
TEST(ExportCommandInMemory, ExportThatFailsLeavesTheEarlierFileWhole)
{
    struct TCase {
        const char* Name;
        void (*Fault)(TMemoryFileSystem& files);
        std::string Error;
    };
    const TCase cases[] = {
        { "the new file cannot be made",
            [](TMemoryFileSystem& files) { files.FailOpen("out/bookmarks.html", "Permission denied"); },
            "quorvane-export: out/bookmarks.html: cannot be written: Permission denied\n" },
        { "a full disk part way",
            [](TMemoryFileSystem& files) {
                files.FailWriteAfter("out/bookmarks.html", 300000, "No space left on device");
            },
            "quorvane-export: out/bookmarks.html: cannot be written: No space left on device\n" },
        { "links.db that cannot be read once the file is begun",
            [](TMemoryFileSystem& files) { files.FailRead("links.db", "Input/output error"); },
            "quorvane-export: links.db: cannot read: Input/output error\n" },
        { "the new file cannot take the old one's place",
            [](TMemoryFileSystem& files) { files.FailReplace("out/bookmarks.html", "Read-only file system"); },
            "quorvane-export: out/bookmarks.html: cannot be written: Read-only file system\n" },
    };
    // About 1.3 MB of bookmarks, written in pieces of 256 KiB.
    const std::string db = Records(10000);
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemoryFileSystem files;
        files.WriteFile("links.db", db);
        files.WriteFile("out/bookmarks.html", Earlier);
        row.Fault(files);

        // links.db's encoding given, so that links.db is first read for the records.
        TExported result = Export(files, { "--db", "links.db", "--encoding", "utf-8", "-o", "out/bookmarks.html" });

        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Error, row.Error);
        EXPECT_EQ(result.Output, "");
        EXPECT_EQ(files.FileBytes("out/bookmarks.html"), Earlier);
        EXPECT_EQ(files.FilePaths(), (std::vector<std::string> { "links.db", "out/bookmarks.html" }));
    }
}

// The file written is a new one in the old one's place, as a rename leaves
// it, not the old one rewritten. "-" is standard output, never a file of
// that name.
TEST(ExportCommandInMemory, FileWrittenIsANewFileInTheOldOnesPlace)
{
    TMemoryFileSystem files;
    files.WriteFile("links.db", Records(1));
    files.WriteFile("bookmarks.html", Earlier);
    std::optional<TFileIdentity> earlier = files.LookAtPath("bookmarks.html").Identity;

    TExported toFile = Export(files, { "--db", "links.db", "-o", "bookmarks.html" });
    TExported toOutput = Export(files, { "--db", "links.db", "-o", "-" });

    EXPECT_EQ(toFile.ExitStatus, 0) << toFile.Error;
    EXPECT_EQ(toFile.Error, "quorvane-export: 1 link of links.db written to bookmarks.html\n");
    EXPECT_EQ(toFile.Output, "");
    std::optional<std::string> written = files.FileBytes("bookmarks.html");
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->starts_with("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n")) << *written;
    EXPECT_NE(written->find("<DT><A HREF=\"http://site1.example/\""), std::string::npos) << *written;
    EXPECT_NE(files.LookAtPath("bookmarks.html").Identity, earlier);
    EXPECT_EQ(toOutput.ExitStatus, 0) << toOutput.Error;
    EXPECT_EQ(toOutput.Error, "quorvane-export: 1 link of links.db written to standard output\n");
    EXPECT_EQ(toOutput.Output, *written);
    EXPECT_EQ(files.FilePaths(), (std::vector<std::string> { "bookmarks.html", "links.db" }));
}
