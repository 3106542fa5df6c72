// quorvane-export over a file system in memory: the file it writes replaces
// the one there only once whole, and a failure at any step of the writing
// leaves that file as it was and nothing of the new one beside it.

#include "cli/ExportCommand.h"
#include "testkit/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <optional>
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
// while it is written, in a value that links.db's encoding does not hold
// (the record named, in the links.db given), or in putting it in the old
// one's place: the file written before is there whole, and no part of the
// new one is left.
TEST(ExportCommandInMemory, ExportThatFailsLeavesTheEarlierFileWhole)
{
    struct TCase {
        const char* Name;
        void (*Fault)(TMemoryFileSystem& files);
        std::vector<std::string> Arguments;
        std::string Error;
    };
    // links.db's encoding given, so that links.db is first read for the records.
    const std::vector<std::string> arguments { "--db", "data/links.db", "--encoding", "utf-8", "-o", "out/bookmarks.html" };
    const TCase cases[] = {
        { "the new file cannot be made",
            [](TMemoryFileSystem& files) { files.FailOpen("out/bookmarks.html", "Permission denied"); }, arguments,
            "quorvane-export: out/bookmarks.html: cannot be written: Permission denied\n" },
        { "a full disk part way",
            [](TMemoryFileSystem& files) {
                files.FailWriteAfter("out/bookmarks.html", 300000, "No space left on device");
            },
            arguments, "quorvane-export: out/bookmarks.html: cannot be written: No space left on device\n" },
        { "links.db that cannot be read once the file is begun",
            [](TMemoryFileSystem& files) { files.FailRead("data/links.db", "Input/output error"); }, arguments,
            "quorvane-export: data/links.db: cannot read: Input/output error\n" },
        { "a value links.db's encoding does not hold, after the first piece is written",
            [](TMemoryFileSystem& files) {
                files.WriteFile("data/links.db",
                    *files.FileBytes("data/links.db")
                        + "10001|Title \xB0\xA1|http://bad.example/|1-Jan-2026|Zoo||About||Kim|kim@example.com|0|No|No|0|0|"
                          "Yes||No\n");
            },
            { "--db", "data/links.db", "--encoding", "utf-8", "--output-encoding", "cp949", "-o", "out/bookmarks.html" },
            "quorvane-export: data/links.db: id 10001: a value is not valid utf-8\n" },
        { "the new file cannot take the old one's place",
            [](TMemoryFileSystem& files) { files.FailReplace("out/bookmarks.html", "Read-only file system"); },
            arguments, "quorvane-export: out/bookmarks.html: cannot be written: Read-only file system\n" },
    };
    // About 1.3 MB of bookmarks, written in pieces of 256 KiB.
    const std::string db = Records(10000);
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemoryFileSystem files;
        files.WriteFile("data/links.db", db);
        files.WriteFile("out/bookmarks.html", Earlier);
        row.Fault(files);

        TExported result = Export(files, row.Arguments);

        EXPECT_EQ(result.ExitStatus, 1);
        EXPECT_EQ(result.Error, row.Error);
        EXPECT_EQ(result.Output, "");
        EXPECT_EQ(files.FileBytes("out/bookmarks.html"), Earlier);
        EXPECT_EQ(files.FilePaths(), (std::vector<std::string> { "data/links.db", "out/bookmarks.html" }));
    }
}

// links.db's encoding, as its bytes show it, is settled from the reading
// that takes in its records: the file is what naming it gives, and what is
// refused is refused in the order of the checks, the encoding first.
TEST(ExportCommandInMemory, EncodingShownByTheBytesIsSettledBeforeAnythingElseIsRefused)
{
    struct TCase {
        const char* Name;
        std::string Db;
        std::vector<std::string> Arguments;
        int ExitStatus;
        std::string Error;
    };
    const std::string cp949 = "1|\xC7\xD1\xB1\xB9|http://korea.example/|1-Jan-2026|Arts||\xB0\xA1||Kim|k@example.com|0|No|No|0|0|Yes||No\n";
    const std::string both = "1|\xC2\xA1|http://both.example/|1-Jan-2026|Arts||||Kim|k@example.com|0|No|No|0|0|Yes||No\n";
    const std::string eitherRefused = "quorvane-export: links.db: its bytes are valid both as UTF-8 and as code page 949: "
                                      "name its encoding with --encoding utf-8 or --encoding cp949\n";
    const TCase cases[] = {
        { "code page 949, as its bytes show", cp949, { "--db", "links.db", "-o", "shown.html" }, 0,
            "quorvane-export: 1 link of links.db written to shown.html\n" },
        { "code page 949, named", cp949, { "--db", "links.db", "--encoding", "cp949", "-o", "named.html" }, 0,
            "quorvane-export: 1 link of links.db written to named.html\n" },
        { "code page 949 as a list, as its bytes show", cp949,
            { "--db", "links.db", "--format", "list", "-o", "shown.list" }, 0,
            "quorvane-export: 1 link of links.db written to shown.list\n" },
        { "code page 949 as a list, named", cp949,
            { "--db", "links.db", "--format", "list", "--encoding", "cp949", "-o", "named.list" }, 0,
            "quorvane-export: 1 link of links.db written to named.list\n" },
        { "valid both ways, written over links.db", both, { "--db", "links.db", "-o", "links.db" }, 2, eitherRefused },
        { "valid both ways, as a list written over links.db", both,
            { "--db", "links.db", "--format", "list", "-o", "links.db" }, 2, eitherRefused },
        { "valid both ways, into a file that cannot be made", both, { "--db", "links.db", "-o", "locked/out.html" },
            2, eitherRefused },
        { "valid both ways, named, written over links.db", both,
            { "--db", "links.db", "--encoding", "utf-8", "-o", "links.db" }, 1,
            "quorvane-export: links.db (--output) is links.db, the directory's links.db that the export reads: "
            "nothing was written\n" },
        { "valid both ways, named, into a file that cannot be made", both,
            { "--db", "links.db", "--encoding", "utf-8", "-o", "locked/out.html" }, 1,
            "quorvane-export: locked/out.html: cannot be written: Permission denied\n" },
    };
    TMemoryFileSystem files;
    files.FailOpen("locked/out.html", "Permission denied");
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        files.WriteFile("links.db", row.Db);

        TExported result = Export(files, row.Arguments);

        EXPECT_EQ(result.ExitStatus, row.ExitStatus);
        EXPECT_EQ(result.Error, row.Error);
        EXPECT_EQ(files.FileBytes("links.db"), row.Db);
    }
    EXPECT_EQ(files.FileBytes("shown.html"), files.FileBytes("named.html"));
    EXPECT_NE(files.FileBytes("shown.html")->find("\xED\x95\x9C\xEA\xB5\xAD"), std::string::npos);
    EXPECT_EQ(files.FileBytes("shown.list"), files.FileBytes("named.list"));
    EXPECT_EQ(files.FileBytes("shown.list"),
        "<a href=http://korea.example/><b>\xED\x95\x9C\xEA\xB5\xAD</b></a>\n\xEA\xB0\x80<br>");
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
