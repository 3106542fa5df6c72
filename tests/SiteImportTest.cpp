// Imports into a live LINKS directory with --site, on a small directory the
// tests write: ids that go on after the directory's, dates and categories
// it accepts, no duplicates, and nothing written when anything is wrong.

#include "tests/Process.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A record as the directory itself writes it: 18 fields, LF.
std::string DirectoryRecord(int id, std::string_view url)
{
    return std::to_string(id) + "|Old " + std::to_string(id) + "|" + std::string(url)
        + "|1-Jan-2026|Arts||About||Kim|kim@example.com|0|No|No|0|0|Yes||No\n";
}

// Each line is id, name and description. The rows UnknownCategory and NoCategory quote these names
// in a fixed order in the messages they expect, so a category added or renamed here changes those
// rows too.
const std::string Categories = "1|Arts|Arts and culture\n2|Computers/Internet|\n3|Computers/Software|\n";

// The records an import of SampleList writes, numbered from `first`, with
// the line end of the directory's own LF lines.
std::string Imported(int count, int32_t first, std::string_view date = "22-Dec-2026", int fromLink = 1,
    std::string_view lineEnd = "\n")
{
    // Link numbers and ids run side by side but start apart: link n gets the id first + n -
    // fromLink. Imported(2, 10, "22-Dec-2026", 3) therefore gives id 10 with "Title 3" and id 11
    // with "Title 4", which is what a second run over a longer list leaves behind.
    std::string records;
    for (int n = fromLink; n < fromLink + count; ++n) {
        // The link's number goes into its title, its address and its description, so these three
        // texts have to stay in step with the links SampleList makes.
        std::string link = std::to_string(n);
        // After "About <n>" come three empty fields, two of them the contact name and address,
        // which the rows blank with --name= and --email=. The pipes have to add up to 17, as in
        // DirectoryRecord.
        records += std::to_string(first + n - fromLink) + "|Title " + link + "|http://site" + link + ".example/|"
            + std::string(date) + "|Arts||About " + link + "||||0|No|No|0|0|Yes||No" + std::string(lineEnd);
    }
    return records;
}

// The four files of a data folder before an import. By default links.db holds the ids 1 and 3 and
// the id file says 5, so 5 is the largest id taken. An import leaves one id free after the largest
// and starts at 7, the number most expectations in this file are built on.
struct TDirectory {
    std::string LinksDb = DirectoryRecord(1, "http://a.example/") + DirectoryRecord(3, "http://b.example/");
    // Without a value the file is not created at all, which is a different case from an empty
    // string, for which WriteDirectory would create an empty file.
    std::optional<std::string> IdFile = "5";
    std::string Validate = "";
    // The leading :: is needed because the member has the same name as the constant: a plain
    // Categories here would name the member itself while it is being initialized.
    std::string Categories = ::Categories;
};

// One row of the table: the arguments and files that go in, and the exit status, standard error
// and file contents that must come out. Designated initializers have to follow the order of these
// members, so a new member belongs where the rows can still name it in order. Left at their
// defaults, the results describe a run that succeeds, prints nothing and writes nothing.
struct TSiteCase {
    const char* Name;
    std::vector<std::string> Arguments; // after --site data
    std::string List = SampleList(2);
    TDirectory Before = {};
    int ExitStatus = 0;
    // The whole of standard error, compared byte for byte, so warnings and the closing summary
    // have to be given in the order they are printed.
    std::string Error = {};
    // The bytes expected after the old contents of links.db. A row that leaves this empty thereby
    // claims that the import did not touch the file.
    std::string AddedToDb = {};
    std::optional<std::string> IdFileAfter = std::nullopt; // empty: as before
    // What the row changes in the directory once it is written.
    std::function<void(const fs::path& root)> Change = {};
    // What --site is given. With "." the import has to find the data folder below it by itself;
    // the test reads its results from data/ in either case.
    std::string Folder = "data";
};

// A fixed date and category make the records predictable whatever day the tests run. The two empty
// options yield the empty contact fields that Imported writes.
const std::vector<std::string> Values { "--date", "22-Dec-2026", "--category", "Arts", "--name=", "--email=" };

// Puts Values in front of the row's own arguments, so the list's name, given last by the row,
// stays last on the command line. The parameter is a copy, which is why it can be changed and
// returned.
std::vector<std::string> With(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), Values.begin(), Values.end());
    return arguments;
}

// The message of a successful import of two or more records into data/. The last id is first +
// count - 1: Summary(2, 7, 8) says "2 records (7 to 8)" and "now holds 8". The id file's number is
// a parameter of its own because it need not be the last id. A single record is worded "1 record
// (11)", without a range, and the folder "." shows as "./data", so rows of those kinds spell the
// message out.
std::string Summary(int count, int first, int idFile)
{
    return "quorvane-convert: " + std::to_string(count) + " records (" + std::to_string(first) + " to "
        + std::to_string(first + count - 1) + ") appended to data/links.db (utf-8); data/linksid.txt now holds "
        + std::to_string(idFile) + "; rebuild the directory's pages to show them\n";
}

// The whole error output of a date that is refused. It goes with exit status 2 and has no
// NothingWritten line after it.
std::string DateRefused(std::string_view date)
{
    return "quorvane-convert: date \"" + std::string(date)
        + "\" is not one the directory reads: give d-Mon-yyyy, a real date such as 22-Dec-2026\n";
}

// The last line of many refusals with exit status 1, such as duplicates, malformed links or ids
// past the largest. Rows with exit status 2 do not expect it, nor do those where a file is a FIFO,
// a device or missing.
const std::string NothingWritten = "quorvane-convert: nothing was written\n";

// The function returns void because ASSERT_EQ leaves through a plain return. A failure ends
// MakeFifo alone: the calling row goes on, though the test is marked as failed.
void MakeFifo(const fs::path& path)
{
    // mkfifo fails with EEXIST when the name is taken, and WriteDirectory has already put a
    // regular file there. Removing a name that does not exist is no error, so this also works
    // without one.
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

const std::vector<TSiteCase>& SiteCases()
{
    static const std::vector<TSiteCase> cases = {
        // Ids go on after the largest of the id file, links.db and validate.db.
        { .Name = "IdFileAheadOfTheDb", .Arguments = With({ "list.html" }), .Error = Summary(2, 7, 8),
            .AddedToDb = Imported(2, 7), .IdFileAfter = "8" },
        { .Name = "IdFileBehindTheDb", .Arguments = With({ "list.html" }), .Before = { .IdFile = "2" },
            .Error = Summary(2, 5, 6), .AddedToDb = Imported(2, 5), .IdFileAfter = "6" },
        { .Name = "NoIdFile", .Arguments = With({ "list.html" }), .Before = { .IdFile = std::nullopt },
            .Error = Summary(2, 5, 6), .AddedToDb = Imported(2, 5), .IdFileAfter = "6" },
        { .Name = "PendingIdsInValidate", .Arguments = With({ "list.html" }),
            .Before = { .Validate = DirectoryRecord(9, "http://pending.example/") }, .Error = Summary(2, 11, 12),
            .AddedToDb = Imported(2, 11), .IdFileAfter = "12" },
        { .Name = "ExplicitStartThatIsFree", .Arguments = With({ "--start", "100", "list.html" }),
            .Error = Summary(2, 101, 102), .AddedToDb = Imported(2, 101), .IdFileAfter = "102" },
        { .Name = "ExplicitStartThatCollides", .Arguments = With({ "-n", "2", "list.html" }), .ExitStatus = 1,
            .Error = "quorvane-convert: --start 2: id 3 is taken in links.db already\n" + NothingWritten },
        { .Name = "IdsThatWouldPassTheLargest", .Arguments = With({ "--start", "2147483646", "list.html" }),
            .ExitStatus = 1,
            .Error = "quorvane-convert: the ids 2147483647 to 2147483648 would pass the largest, 2147483647\n"
                + NothingWritten },

        // Line ends as links.db's last line has them, or as asked.
        { .Name = "CrLfDbTakesCrLf", .Arguments = With({ "list.html" }),
            .Before = { .LinksDb = "1|A|http://a.example/|x\n3|B|http://b.example/|y\r\n" }, .Error = Summary(2, 7, 8),
            .AddedToDb = Imported(2, 7, "22-Dec-2026", 1, "\r\n"), .IdFileAfter = "8" },
        { .Name = "EmptyDbTakesTheHosts", .Arguments = With({ "list.html" }), .Before = { .LinksDb = "" },
            .Error = Summary(2, 7, 8), .AddedToDb = Imported(2, 7), .IdFileAfter = "8" },
        { .Name = "LineEndAsked", .Arguments = With({ "--line-end", "crlf", "list.html" }),
            .Error = "quorvane-convert: warning: links.db's lines end in LF: with --line-end crlf the directory keeps a "
                     "CR at the end of each new record's last field\n"
                + Summary(2, 7, 8),
            .AddedToDb = Imported(2, 7, "22-Dec-2026", 1, "\r\n"), .IdFileAfter = "8" },
        { .Name = "DbEndingInsideALineGetsItsLineEnd", .Arguments = With({ "list.html" }),
            .Before = { .LinksDb = "1|A|http://a.example/|x\n3|B|http://b.example/|y" }, .Error = Summary(2, 7, 8),
            .AddedToDb = "\n" + Imported(2, 7), .IdFileAfter = "8" },

        // A browser's bookmark file: a mapped folder, a link directly in a
        // root folder, each dated the day it was added as no --date is given.
        { .Name = "BookmarkFileWithFolders",
            .Arguments = { "-c", "Arts", "--name=", "--email=", "--folder-category", "--map-folder",
                "Work=Computers/Software", "list.html" },
            .List = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                    "<DT><H3>Bookmarks bar</H3>\n<DL><p>\n<DT><H3>Work</H3>\n<DL><p>\n<DT><H3>Tools</H3>\n<DL><p>\n"
                    "<DT><A HREF=\"http://tool.example/\" ADD_DATE=\"1584273600\">Tool</A>\n<DD>A tool\n"
                    "<DT><A HREF=\"javascript:void(0)\">Script</A>\n"
                    "</DL><p>\n</DL><p>\n</DL><p>\n"
                    "<DT><H3>Other bookmarks</H3>\n<DL><p>\n"
                    "<DT><A HREF=\"http://other.example/\" ADD_DATE=\"1262347200\">Other</A>\n"
                    "</DL><p>\n</DL><p>\n",
            .Error = "quorvane-convert: list.html:11: left out: javascript: address\n" + Summary(2, 7, 8),
            .AddedToDb = "7|Tool|http://tool.example/|15-Mar-2020|Computers/Software||A tool||||0|No|No|0|0|Yes||No\n"
                         "8|Other|http://other.example/|1-Jan-2010|Arts||||||0|No|No|0|0|Yes||No\n",
            .IdFileAfter = "8" },

        { .Name = "FolderSpacesAsUnderscoresAsTheDirectorySpellsCategories",
            .Arguments = { "-c", "Arts", "--name=", "--email=", "--folder-category", "--folder-spaces-as-underscores",
                "list.html" },
            .List = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Mozilla Firefox</H3>\n<DL><p>\n"
                    "<DT><A HREF=\"http://ff.example/\" ADD_DATE=\"1584273600\">Ff</A>\n<DT><A HREF=\"http://f2.example/\" "
                    "ADD_DATE=\"1584273600\">F2</A>\n</DL><p>\n</DL><p>\n",
            .Before = { .Categories = "1|Arts|\n2|Mozilla_Firefox|\n" },
            .Error = Summary(2, 7, 8),
            .AddedToDb = "7|Ff|http://ff.example/|15-Mar-2020|Mozilla_Firefox||||||0|No|No|0|0|Yes||No\n"
                         "8|F2|http://f2.example/|15-Mar-2020|Mozilla_Firefox||||||0|No|No|0|0|Yes||No\n",
            .IdFileAfter = "8" },

        // Dates and categories the directory accepts.
        { .Name = "LeapDay", .Arguments = { "--date=29-Feb-2024", "-c", "Arts", "--name=", "--email=", "list.html" },
            .Error = Summary(2, 7, 8), .AddedToDb = Imported(2, 7, "29-Feb-2024"), .IdFileAfter = "8" },
        { .Name = "ImpossibleDate", .Arguments = { "--date=31-Feb-2026", "-c", "Arts", "list.html" }, .ExitStatus = 2,
            .Error = DateRefused("31-Feb-2026") },
        { .Name = "LeapDayOfACommonYear", .Arguments = { "-d", "29-Feb-2026", "-c", "Arts", "list.html" },
            .ExitStatus = 2,
            .Error = DateRefused("29-Feb-2026") },
        { .Name = "TwoDigitYear", .Arguments = { "-d", "01-Feb-26", "-c", "Arts", "list.html" }, .ExitStatus = 2,
            .Error = DateRefused("01-Feb-26") },
        { .Name = "LowerCaseMonth", .Arguments = { "-d", "1-feb-2026", "-c", "Arts", "list.html" }, .ExitStatus = 2,
            .Error = DateRefused("1-feb-2026") },
        { .Name = "NegativeYear", .Arguments = { "-d", "9-Feb--224", "-c", "Arts", "list.html" }, .ExitStatus = 2,
            .Error = DateRefused("9-Feb--224") },
        { .Name = "UnknownCategory", .Arguments = { "-d", "1-Feb-2026", "-c", "computers/internet", "list.html" },
            .ExitStatus = 2,
            .Error = "quorvane-convert: category \"computers/internet\" is not in data/categories.db; the nearest: "
                     "\"Computers/Internet\", \"Computers/Software\", \"Arts\"\n" },
        { .Name = "CategoryNamesShownEscaped", .Arguments = { "-d", "1-Feb-2026", "-c", "Artz", "list.html" },
            .Before = { .Categories = std::string("1|Arts|\n2|A\0B|\n", 15) }, .ExitStatus = 2,
            .Error = "quorvane-convert: category \"Artz\" is not in data/categories.db; the nearest: \"Arts\", "
                     "\"A\\x00B\"\n" },
        { .Name = "NoCategory", .Arguments = { "-d", "1-Feb-2026", "list.html" }, .ExitStatus = 2,
            .Error = "quorvane-convert: no --category given; the directory has \"Arts\", \"Computers/Internet\", "
                     "\"Computers/Software\"\n" },

        // Duplicates, compared without one trailing slash.
        { .Name = "DuplicateOfTheDbRefused", .Arguments = With({ "list.html" }),
            .List = SampleList(1) + "\n<a href=http://b.example><b>B</b></a>\nB<br>", .ExitStatus = 1,
            .Error = "quorvane-convert: list.html:3: \"http://b.example\" is a duplicate of id 3 in links.db\n"
                + NothingWritten },
        { .Name = "DuplicatesSkipped", .Arguments = With({ "--skip-duplicates", "list.html" }),
            .List = "<a href=http://b.example><b>B</b></a>\nB<br>\n" + SampleList(1)
                + "\n<a href=http://pending.example><b>P</b></a>\nP<br>\n"
                + "<a href=http://site1.example><b>Again</b></a>\nA<br>",
            .Before = { .Validate = DirectoryRecord(9, "http://pending.example/") },
            .Error = "quorvane-convert: list.html:1: skipped: \"http://b.example\" is a duplicate of id 3 in links.db\n"
                     "quorvane-convert: list.html:5: skipped: \"http://pending.example\" is a duplicate of id 9 in "
                     "validate.db\n"
                     "quorvane-convert: list.html:7: skipped: \"http://site1.example\" is a duplicate of line 3\n"
                + std::string("quorvane-convert: 1 record (11) appended to data/links.db (utf-8); data/linksid.txt now "
                              "holds 11; rebuild the directory's pages to show them\n"),
            .AddedToDb = Imported(1, 11), .IdFileAfter = "11" },
        { .Name = "DuplicateWithinTheListRefused", .Arguments = With({ "list.html" }),
            .List = SampleList(2) + "\n" + SampleList(1), .ExitStatus = 1,
            .Error = "quorvane-convert: list.html:5: \"http://site1.example/\" is a duplicate of line 1\n"
                + NothingWritten },

        // All or nothing.
        { .Name = "MalformedPairInTheMiddleWritesNothing", .Arguments = With({ "list.html" }),
            .List = SampleList(1) + "\n<a href=https://x/><b>X</b></a>\nX<br>\n"
                + "<a href=http://site2.example/><b>Title 2</b></a>\nAbout 2<br>",
            .ExitStatus = 1,
            .Error = "quorvane-convert: list.html:3: no \"http://\" on the anchor line\n" + NothingWritten },
        { .Name = "CheckWritesNothing", .Arguments = With({ "--check", "list.html" }),
            .Error = "quorvane-convert: list.html: 2 links read; 2 links would be written as ids 7 to 8\n" },
        { .Name = "CheckNamesTheFoldersTakenAsRoots",
            .Arguments = { "--check", "-d", "1-Feb-2026", "-c", "Arts", "--name=", "--email=", "--folder-category",
                "--root-folder", "Sammlung", "list.html" },
            .List = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                    "<DT><H3>Sammlung</H3>\n<DL><p>\n<DT><A HREF=\"http://s.example/\">S</A>\n</DL><p>\n"
                    "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Lesezeichenleiste</H3>\n<DL><p>\n<DT><H3>Computers</H3>\n"
                    "<DL><p>\n<DT><H3>Software</H3>\n<DL><p>\n<DT><A HREF=\"http://c.example/\">C</A>\n"
                    "</DL><p>\n</DL><p>\n</DL><p>\n"
                    "<DT><H3>Weitere Lesezeichen</H3>\n<DL><p>\n<DT><A HREF=\"http://w.example/\">W</A>\n</DL><p>\n"
                    "</DL><p>\n",
            .Error = "quorvane-convert: list.html: taken as the browser's root folders, their links' categories the "
                     "folder paths below them: \"Sammlung\", \"Lesezeichenleiste\", \"Weitere Lesezeichen\"\n"
                     "quorvane-convert: list.html: 3 links read; 3 links would be written as ids 7 to 9\n" },
        { .Name = "CheckNamesTheDepthThatLeftALinkOut", .Arguments = With({ "--check", "list.html" }),
            .List = [] {
                std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
                for (int level = 0; level < 1001; ++level)
                    file += "<DT><H3>F</H3><DL><p>";
                file += "\n<DT><A HREF=\"http://deep.example/\">Deep</A>\n";
                for (int level = 0; level < 1001; ++level)
                    file += "</DL><p>";
                return file + "\n<DT><A HREF=\"http://new.example/\">New</A>\n</DL><p>\n";
            }(),
            .Error = "quorvane-convert: list.html:4: left out: inside more than 1000 nested folders\n"
                     "quorvane-convert: list.html: 1 link read, left out: 1 entry in folders nested too deep; 1 link "
                     "would be written as id 7\n" },
        { .Name = "CheckOfABookmarkFileCountsWhatItLeavesOut", .Arguments = With({ "--check", "--skip-duplicates", "list.html" }),
            .List = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                    "<DT><A HREF=\"http://a.example/\">Held</A>\n<HR>\n"
                    "<DT><A HREF=\"place:sort=8\">Recent</A>\n"
                    "<DT><A HREF=\"http://new.example/\">New</A>\n</DL><p>\n",
            .Error = "quorvane-convert: list.html:3: skipped: \"http://a.example/\" is a duplicate of id 1 in links.db\n"
                     "quorvane-convert: list.html:4: left out: separator\n"
                     "quorvane-convert: list.html:5: left out: place: address\n"
                     "quorvane-convert: list.html: 2 links read, left out: 1 link of another scheme than http and https, "
                     "1 separator, 1 skipped; 1 link would be written as id 7\n" },

        // The id file: read whole, raised in place, never lowered.
        { .Name = "IdFileWithLeadingZeros", .Arguments = With({ "list.html" }),
            .Before = { .IdFile = std::string(36, '0') + "5" }, .Error = Summary(2, 7, 8), .AddedToDb = Imported(2, 7),
            .IdFileAfter = std::string(36, '0') + "8" },
        { .Name = "StartBelowTheIdFileLeavesItAsItIs", .Arguments = With({ "--start", "50", "list.html" }),
            .Before = { .IdFile = "100" },
            .Error = "quorvane-convert: 2 records (51 to 52) appended to data/links.db (utf-8); data/linksid.txt now "
                     "holds 100; rebuild the directory's pages to show them\n",
            .AddedToDb = Imported(2, 51) },
        { .Name = "NegativeStartRefused", .Arguments = With({ "--start", "-5", "list.html" }), .ExitStatus = 2,
            .Error = "quorvane-convert: --start -5: a directory's ids are positive: give 0 or more, or next\n" },
        { .Name = "IdFileOfLineFeedsAndAByte", .Arguments = With({ "list.html" }),
            .Before = { .IdFile = std::string(32, '\n') + "x" }, .ExitStatus = 1,
            .Error = "quorvane-convert: data/linksid.txt: holds no id number: \"" + std::string(32, '\n') + "x\"\n"
                + NothingWritten },

        // Only regular files, each once.
        { .Name = "FifoAsIdFile", .Arguments = With({ "list.html" }), .ExitStatus = 1,
            .Error = "quorvane-convert: data/linksid.txt: not a regular file (a FIFO, socket or device)\n",
            .Change = [](const fs::path& root) { MakeFifo(root / "data/linksid.txt"); } },
        { .Name = "FifoAsValidate", .Arguments = With({ "--check", "list.html" }), .ExitStatus = 1,
            .Error = "quorvane-convert: data/validate.db: not a regular file (a FIFO, socket or device)\n",
            .Change = [](const fs::path& root) { MakeFifo(root / "data/validate.db"); } },
        { .Name = "FifoAsCategories", .Arguments = With({ "list.html" }), .ExitStatus = 1,
            .Error = "quorvane-convert: data/categories.db: not a regular file (a FIFO, socket or device)\n",
            .Change = [](const fs::path& root) { MakeFifo(root / "data/categories.db"); } },
        { .Name = "DeviceAsIdFile", .Arguments = With({ "--id-file", "/dev/null", "list.html" }), .ExitStatus = 1,
            .Error = "quorvane-convert: /dev/null: not a regular file (a FIFO, socket or device)\n" },
        { .Name = "DanglingLinkAsIdFile", .Arguments = With({ "list.html" }), .Before = { .IdFile = std::nullopt },
            .ExitStatus = 1,
            .Error = "quorvane-convert: data/linksid.txt: a symbolic link to \"gone.txt\", which names no file\n",
            .Change = [](const fs::path& root) { fs::create_symlink("gone.txt", root / "data/linksid.txt"); } },
        { .Name = "IdFileThatIsLinksDb", .Arguments = With({ "--id-file", "other.txt", "list.html" }), .ExitStatus = 1,
            .Error = "quorvane-convert: other.txt as linksid.txt (--id-file) and data/links.db as links.db (--db) are "
                     "one file: the directory keeps them apart\n",
            .Change = [](const fs::path& root) { fs::create_hard_link(root / "data/links.db", root / "other.txt"); } },
        { .Name = "NoCategoriesFile", .Arguments = With({ "list.html" }), .ExitStatus = 1,
            .Error = "quorvane-convert: data/categories.db: no such file\n",
            .Change = [](const fs::path& root) { fs::remove(root / "data/categories.db"); } },
        { .Name = "StrayDbInTheAdminFolder", .Arguments = With({ "list.html" }),
            .Error = "quorvane-convert: 2 records (7 to 8) appended to ./data/links.db (utf-8); ./data/linksid.txt now "
                     "holds 8; rebuild the directory's pages to show them\n",
            .AddedToDb = Imported(2, 7), .IdFileAfter = "8",
            .Change =
                [](const fs::path& root) {
                    WriteWholeFile(root / "links.db", "1|backup|http://x.example/|\n");
                    WriteWholeFile(root / "categories.db", "1|Other|\n");
                    WriteWholeFile(root / "links.cfg", "1;\n");
                },
            .Folder = "." },

        // Addresses as the directory holds them and reads them back.
        { .Name = "QuotedHrefWrittenWithoutItsQuote", .Arguments = With({ "list.html" }),
            .List = "<a href=\"http://site1.example/\"><b>Title 1</b></a>\nAbout 1<br>\n"
                    "<a href=\"http://site2.example/\"><b>Title 2</b></a>\nAbout 2<br>",
            .Error = "quorvane-convert: list.html:1: warning: the address \"http://site1.example/\" and any other "
                     "quoted one are written without their closing quote, as the directory holds addresses\n"
                + Summary(2, 7, 8),
            .AddedToDb = Imported(2, 7), .IdFileAfter = "8" },
        { .Name = "QuotedHrefOfADuplicate", .Arguments = With({ "list.html" }),
            .List = "<a href=\"http://b.example/\"><b>B</b></a>\nB<br>", .ExitStatus = 1,
            .Error = "quorvane-convert: list.html:1: \"http://b.example/\" is a duplicate of id 3 in links.db\n"
                + NothingWritten },
        { .Name = "AddressWithAPipeOfTheDb", .Arguments = With({ "list.html" }),
            .List = "<a href=http://p.example/a|b><b>P</b></a>\nP<br>",
            .Before = { .LinksDb = DirectoryRecord(1, "http://p.example/a~~b") }, .ExitStatus = 1,
            .Error = "quorvane-convert: list.html:1: \"http://p.example/a|b\" is a duplicate of id 1 in links.db\n"
                + NothingWritten },
        { .Name = "AddressEndingInTwoSlashes", .Arguments = With({ "list.html" }),
            .List = "<a href=http://t.example//><b>T</b></a>\nT<br>",
            .Before = { .LinksDb = DirectoryRecord(1, "http://t.example") },
            .Error = "quorvane-convert: 1 record (7) appended to data/links.db (utf-8); data/linksid.txt now holds 7; "
                     "rebuild the directory's pages to show them\n",
            .AddedToDb = "7|T|http://t.example//|22-Dec-2026|Arts||T||||0|No|No|0|0|Yes||No\n",
            .IdFileAfter = "7" },

        // The directory's page build, which takes no lock, waited for.
        { .Name = "PageBuildThatDoesNotEnd", .Arguments = With({ "--build-wait", "1", "list.html" }), .ExitStatus = 1,
            .Error = "quorvane-convert: the directory's page build has not ended within 1 s (data/links.db.bak is "
                     "still there); if no build runs, remove it and import again\n"
                + NothingWritten,
            .Change = [](const fs::path& root) { WriteWholeFile(root / "data/links.db.bak", ""); } },
    };
    return cases;
}

// Lays out the data folder an import is pointed at. The temporary directory itself has to exist
// already, since create_directory makes one level only. validate.db and categories.db are written
// even when their text is empty.
void WriteDirectory(const TTemporaryDirectory& directory, const TDirectory& files)
{
    fs::create_directory(directory.Path() / "data");
    WriteWholeFile(directory / "data/links.db", files.LinksDb);
    // Leaving the name unused matters beyond the case of a missing id file: the row
    // DanglingLinkAsIdFile puts a symbolic link there afterwards, which would fail on an existing
    // file.
    if (files.IdFile)
        WriteWholeFile(directory / "data/linksid.txt", *files.IdFile);
    WriteWholeFile(directory / "data/validate.db", files.Validate);
    WriteWholeFile(directory / "data/categories.db", files.Categories);
}

TProcessResult Import(const TTemporaryDirectory& directory, const std::vector<std::string>& arguments,
    const std::string& folder = "data")
{
    // The caller's arguments come after --site, with the list's name at their end.
    std::vector<std::string> command { CONVERT_PROGRAM, "-q", "--site", folder };
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProcess(command, { directory.Path().string() });
}

// Walks the table and holds each row against four results: the exit status, the error text,
// links.db and the id file. The files are compared in rows that fail as well, which is how
// "nothing written" is proved and not just read from the message.
TEST(SiteImport, NumbersDatesCategoriesAndDuplicatesAsTheDirectoryNeedsThem)
{
    for (const TSiteCase& row : SiteCases()) {
        // Adds the row's name to failures reported inside the loop, which would otherwise all
        // point at the same lines.
        SCOPED_TRACE(row.Name);
        // Created anew for each row, so a FIFO, a link or an id file raised by one row can't reach
        // the next.
        TTemporaryDirectory directory;
        WriteDirectory(directory, row.Before);
        WriteWholeFile(directory / "list.html", row.List);
        // Has to come after the files are written: one row makes a hard link to links.db, another
        // removes categories.db, and the FIFO rows replace a regular file.
        if (row.Change)
            row.Change(directory.Path());

        TProcessResult result = Import(directory, row.Arguments, row.Folder);

        EXPECT_EQ(result.ExitStatus, row.ExitStatus);
        EXPECT_EQ(result.Error, row.Error);
        // Compares the old bytes as well as the new ones, so a rewritten or reordered record fails
        // too. In the row whose links.db ends inside a line, the added text begins with the line
        // feed that closes that old line.
        EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), row.Before.LinksDb + row.AddedToDb);
        // A row that names no id file afterwards expects the one it started with.
        // StartBelowTheIdFileLeavesItAsItIs relies on this: its file holds 100, the import writes
        // 51 and 52, and 100 must remain. If neither is set, the result is no value, which stands
        // for no file.
        std::optional<std::string> idFile = row.IdFileAfter ? row.IdFileAfter : row.Before.IdFile;
        // Opening a FIFO for reading waits until somebody opens it for writing, so reading the id
        // file of the row FifoAsIdFile would hang the test.
        if (!fs::is_fifo(directory / "data/linksid.txt")) {
            // A missing file is compared as the text "(none)" on both sides. fs::exists follows
            // symbolic links, so the link to gone.txt counts as missing, which is right as long as
            // the import has not created its target.
            EXPECT_EQ(fs::exists(directory / "data/linksid.txt") ? ReadWholeFile(directory / "data/linksid.txt")
                                                                  : "(none)",
                idFile.value_or("(none)"));
        }
    }
}

// Today's date as the directory writes it, made here another way.
std::string Today()
{
    // Uses the C library's local time. In the C locale %b gives the English month names, Jan to
    // Dec, that the directory uses.
    std::time_t now = std::time(nullptr);
    // A date such as 22-Dec-2026 takes 11 characters and the terminator, so strftime has ample
    // room here; its return value is not looked at.
    char text[32];
    std::strftime(text, sizeof text, "%d-%b-%Y", std::localtime(&now));
    std::string date = text;
    // %d pads the day to two digits, but the directory writes 5-Mar-2026, not 05-Mar-2026. One
    // zero at most can stand in front, as there is no day 00.
    return date.starts_with('0') ? date.substr(1) : date;
}

TEST(SiteImport, DateDefaultsToTodayAndTheAdminFolderLeadsToItsData)
{
    // Leaves out --date, so the import has to supply the day itself, and passes "." so that it has
    // to go from the admin folder to data/ by itself.
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "list.html", SampleList(1));
    TProcessResult result = Import(directory, { "-c", "Arts", "--name=", "--email=", "list.html" }, ".");
    EXPECT_EQ(result.ExitStatus, 0) << result.Error;
    std::string today = Today();
    // A new TDirectory holds the same default text that the empty braces above wrote, so it serves
    // as the expected old contents.
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb + Imported(1, 7, today));
}

TEST(SiteImport, FolderThatHoldsNoDirectoryIsAUsageError)
{
    // Tries a folder that does not exist and then one that exists but holds nothing except the
    // list. Both are mistakes in the command, so the status is 2, not the 1 of an import that was
    // refused.
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "list.html", SampleList(1));
    TProcessResult missing = Import(directory, With({ "list.html" }), "nowhere");
    EXPECT_EQ(missing.ExitStatus, 2);
    EXPECT_EQ(missing.Error, "quorvane-convert: nowhere: no such folder\n");
    TProcessResult empty = Import(directory, With({ "list.html" }), ".");
    EXPECT_EQ(empty.ExitStatus, 2);
    // The message names the four files looked for and both places, so someone who gave the wrong
    // folder can tell what is expected of it.
    EXPECT_EQ(empty.Error, "quorvane-convert: .: holds no directory's data (links.db, linksid.txt, validate.db, "
                           "categories.db), neither itself nor in data/\n");
}

// After a run that failed halfway, the same list again with
// --skip-duplicates appends exactly what was missing; a third time, nothing.
TEST(SiteImport, RerunWithSkippedDuplicatesAppendsOnlyWhatIsMissing)
{
    // The state after a broken run is imitated by importing the first two links of a list and then
    // offering four. The ids go 7 and 8, then 10 and 11, and the third run finds all four
    // addresses present, yet ends with status 0.
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "list.html", SampleList(2));
    // An ASSERT, because the later steps make sense only if the first two links are in links.db.
    ASSERT_EQ(Import(directory, With({ "list.html" })).ExitStatus, 0);
    // SampleList(4) begins with the same two links as SampleList(2), so these are the duplicates
    // the next run has to skip.
    WriteWholeFile(directory / "list.html", SampleList(4));
    TProcessResult second = Import(directory, With({ "--skip-duplicates", "list.html" }));
    EXPECT_EQ(second.ExitStatus, 0) << second.Error;
    TProcessResult third = Import(directory, With({ "--skip-duplicates", "list.html" }));
    EXPECT_EQ(third.ExitStatus, 0) << third.Error;
    // Id 9 is missing on purpose: the second run finds 8 as the largest id and leaves one free.
    // The last argument, 3, makes its records those of links 3 and 4.
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"),
        TDirectory().LinksDb + Imported(2, 7) + Imported(2, 10, "22-Dec-2026", 3));
    // The third run appended nothing and must not have raised the file either: 11 is still the id
    // of the last record.
    EXPECT_EQ(ReadWholeFile(directory / "data/linksid.txt"), "11");
}

// Eight imports at once number one after another, and the id file ends on
// the last id: an add through the directory's own forms then takes a free one.
TEST(SiteImport, ConcurrentImportsNumberOneAfterAnother)
{
    // The imports compete for one links.db and one id file. If two of them read the same largest
    // id before either had written, their ids would collide; the checks below would show it as a
    // wrong number or as records of two runs mixed.
    constexpr int Imports = 8;
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    std::vector<int> processes;
    for (int run = 0; run < Imports; ++run) {
        // Run and link number both go into the address, as in run3-1.example. With equal addresses
        // the later imports would be refused as duplicates.
        std::string list;
        for (int n = 0; n < 2; ++n) {
            std::string site = std::to_string(run) + "-" + std::to_string(n);
            list += "<a href=http://run" + site + ".example/><b>T</b></a>\nD<br>\n";
        }
        WriteWholeFile(directory / ("list" + std::to_string(run) + ".html"), list);
        // The command is put together here because Import waits for its process, which would run
        // the imports one by one.
        std::vector<std::string> command { CONVERT_PROGRAM, "-q", "--site", "data" };
        command.insert(command.end(), Values.begin(), Values.end());
        command.push_back("list" + std::to_string(run) + ".html");
        processes.push_back(StartProcess(command, { directory.Path().string() }));
    }
    // Nothing may be read before the last process has ended. A status other than 0 from one of
    // them means that it was refused where it should have waited its turn.
    for (int process : processes)
        EXPECT_EQ(WaitForProcess(process), 0);

    // Each import leaves one id free before its own two, side by side.
    std::string db = ReadWholeFile(directory / "data/links.db");
    // Guards the substr below as well, which would throw if links.db had become shorter than its
    // old contents.
    ASSERT_TRUE(db.starts_with(TDirectory().LinksDb));
    std::istringstream added(db.substr(TDirectory().LinksDb.size()));
    // Starts at the id file's 5. A record at an even position adds 2 and the one after it adds 1,
    // giving 7, 8, 10, 11, 13, 14 and so on: the first of each pair steps over the id left free.
    int expectedId = 5;
    int records = 0;
    std::string previousRun;
    for (std::string line; std::getline(added, line); ++records) {
        expectedId += records % 2 == 0 ? 2 : 1;
        EXPECT_EQ(line.substr(0, line.find('|')), std::to_string(expectedId)) << line;
        std::string site = line.substr(line.find("http://run") + 10);
        std::string run = site.substr(0, site.find('-'));
        // Which import goes first is left to chance, so no particular run is expected, but the
        // second record of a pair has to come from the same run as the first.
        if (records % 2 == 1) {
            EXPECT_EQ(run, previousRun) << line;
        }
        previousRun = run;
    }
    EXPECT_EQ(records, 2 * Imports);
    // Each import moves the file on by three, one id left free and two used: 5 + 3 * 8 = 29, the
    // id of the last record.
    EXPECT_EQ(ReadWholeFile(directory / "data/linksid.txt"), std::to_string(5 + 3 * Imports));
}

}

namespace {

// A directory whose links.def has 18 columns of its own order and names: the
// title is "Program Name", Category stands at 7 and Date at 13.
const std::string ReorderedLinksDef = R"(# The columns of this directory.
%db_def = (
    ID              => [0,  'numer', 5,  8,   1, '',         ''],
    'Program Name'  => [1,  'alpha', 40, 75,  1, '',         ''],
    URL             => [2,  'alpha', 40, 75,  1, 'http://',  '^http|news|mailto|ftp'],
    Description     => [3,  'alpha', 40, 500, 0, '',         ''],
    'Contact Name'  => [4,  'alpha', 40, 75,  1, '',         ''],
    'Contact Email' => [5,  'alpha', 40, 75,  1, '',         '.+@.+\..+'],
    Hits            => [6,  'numer', 10, 10,  1, '0',        '\d+'],
    Category        => [7,  'alpha', 0,  150, 1, '',         ''],
    isNew           => [8,  'alpha', 0,  5,   0, 'No',       ''],
    isPopular       => [9,  'alpha', 0,  5,   0, 'No',       ''],
    Rating          => [10, 'numer', 10, 10,  1, 0,          '^[\d\.]+$'],
    Votes           => [11, 'numer', 10, 10,  1, 0,          '^\d+$'],
    ReceiveMail     => [12, 'alpha', 10, 10,  1, 'Yes',      'No|Yes'],
    Date            => [13, 'date',  15, 15,  1, \&get_date, ''],
    Status          => [14, 'alpha', 10, 10,  0, "New",      ''],
    Company         => [15, 'alpha', 40, 40,  0, '',         ''],
    isLinked        => [16, 'alpha', 0,  5,   0, 'No',       ''],
    Priority        => [17, 'numer', 3,  3,   1, 5,          '^\d+$'],
);
1;
)";

// A line of links.db as the directory reads it: split on "|" into at most
// `columns` fields, then "~~" read as "|" and two backquotes as a line break.
std::vector<std::string> AsTheDirectoryReadsIt(const std::string& line, size_t columns)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // Stops one field early, so the last field takes the rest of the line with whatever pipes it
    // holds. With 3 columns "a|b|c|d" becomes "a", "b" and "c|d".
    while (fields.size() + 1 < columns) {
        size_t pipe = line.find('|', start);
        // A line with too few pipes gives fewer fields than columns, with no empty ones added, so
        // comparing it with a full record fails.
        if (pipe == std::string::npos)
            break;
        fields.push_back(line.substr(start, pipe - start));
        start = pipe + 1;
    }
    fields.push_back(line.substr(start));
    // Decoding has to wait until the line is split: a pipe restored from "~~" earlier would be
    // taken for the end of a field.
    for (std::string& field : fields) {
        // The search goes on behind the character just put in, so runs are read from the left in
        // pairs: "~~~~" becomes "||" and "a~~~b" becomes "a|~b".
        for (size_t at = field.find("~~"); at != std::string::npos; at = field.find("~~", at + 1))
            field.replace(at, 2, "|");
        for (size_t at = field.find("``"); at != std::string::npos; at = field.find("``", at + 1))
            field.replace(at, 2, "\n");
    }
    return fields;
}

// links.def lies beside data/, not in it, so tests that use this pass "." as the folder. The old
// records in links.db keep the default order of fields; the tests cut them off by length and do
// not read them by column.
void WriteAdminFolder(const TTemporaryDirectory& directory, const std::string& linksDef)
{
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "links.def", linksDef);
}

// What an import into ReorderedLinksDef needs to succeed: its title column is called "Program
// Name" and has to be mapped by hand, the contact name may not be blank, and the contact address
// has to match a pattern with an @ and a dot.
const std::vector<std::string> Mapped { "--column", "Program Name=Title", "-d", "22-Dec-2026", "-c", "Arts", "--name",
    "Kim", "--email", "kim@example.com" };

// Mapped goes in front, so an option the caller repeats comes later on the command line and takes
// effect: "--name=  " after "--name Kim" gives the blank name that the row NameLeftBlank is about.
std::vector<std::string> MappedWith(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), Mapped.begin(), Mapped.end());
    return arguments;
}

TEST(SiteImport, RecordsTakeTheColumnsOfTheDirectorysLinksDef)
{
    TTemporaryDirectory directory;
    WriteAdminFolder(directory, ReorderedLinksDef);
    // The first link carries a pipe in its address and its title, and spaces around title and
    // description. The spaces have to be gone from the record, and the pipes have to come back
    // when it is read.
    WriteWholeFile(directory / "list.html",
        "<a href=http://a.example/x|y><b>  Pipe | Title  </b></a>\n  About a  <br>\n"
        "<a href=http://c.example/><b>B</b></a>\nAbout b<br>");

    TProcessResult result = Import(directory, MappedWith({ "list.html" }), ".");

    ASSERT_EQ(result.ExitStatus, 0) << result.Error;
    // Takes just what the import appended, by cutting off as many bytes as the old contents had.
    std::string added = ReadWholeFile(directory / "data/links.db").substr(TDirectory().LinksDb.size());
    EXPECT_EQ(added.find('\r'), std::string::npos) << "a record kept a CR on a directory of LF lines";
    std::istringstream lines(added);
    // Values the import does not supply come from the defaults in links.def: "0" for Hits, "New"
    // for Status, "5" for Priority, and an empty text for Company. For Date the default is a Perl
    // function, and the date from --date stands in its place.
    const std::vector<std::vector<std::string>> expected {
        { "7", "Pipe | Title", "http://a.example/x|y", "About a", "Kim", "kim@example.com", "0", "Arts", "No", "No", "0",
            "0", "Yes", "22-Dec-2026", "New", "", "No", "5" },
        { "8", "B", "http://c.example/", "About b", "Kim", "kim@example.com", "0", "Arts", "No", "No", "0", "0", "Yes",
            "22-Dec-2026", "New", "", "No", "5" },
    };
    for (const std::vector<std::string>& record : expected) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        // Counted on the raw line, because AsTheDirectoryReadsIt lets surplus pipes pass into the
        // last field. 18 columns need 17 separators; the pipes of title and address must be stored
        // as "~~" and so do not count.
        EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 17) << line;
        EXPECT_EQ(AsTheDirectoryReadsIt(line, 18), record);
    }
    // The stream works on its own copy of the text, so the string it was made from can serve as
    // the buffer here.
    EXPECT_FALSE(std::getline(lines, added)) << "more records than links";
}

TEST(SiteImport, EveryRecordMustPassTheRulesOfLinksDefOrNothingIsWritten)
{
    // 26 syllables of three bytes make 78 bytes, three over the 75 that ReorderedLinksDef allows
    // for the title. Counted in characters it would fit easily, so the text tells a limit in bytes
    // from one in characters.
    const std::string korean26 = [] {
        std::string text;
        for (int i = 0; i < 26; ++i)
            text += "\xED\x95\x9C"; // 한, three bytes in UTF-8
        return text;
    }();
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string List;
        int ExitStatus;
        std::string Error;
    };
    const TCase cases[] = {
        { "TitleOverItsBytes", MappedWith({ "list.html" }),
            "<a href=http://k.example/><b>" + korean26 + "</b></a>\nD<br>", 1,
            "quorvane-convert: list.html:1: Program Name: Too long\n" + NothingWritten },
        { "TitleAtItsBytes", MappedWith({ "list.html" }),
            "<a href=http://k.example/><b>" + korean26.substr(3) + "</b></a>\nD<br>", 0, "" },
        { "EmailOutOfItsPattern", MappedWith({ "--email=nobody", "list.html" }), SampleList(2), 1,
            "quorvane-convert: list.html:1: Contact Email: Invalid format\n"
            "quorvane-convert: list.html:3: Contact Email: Invalid format\n"
                + NothingWritten },
        { "NameLeftBlank", MappedWith({ "--name=  ", "list.html" }), SampleList(1), 1,
            "quorvane-convert: list.html:1: Contact Name: Can not be left blank\n" + NothingWritten },
        { "TitleColumnNotNamed", { "-d", "22-Dec-2026", "-c", "Arts", "list.html" }, SampleList(1), 2,
            "quorvane-convert: ./links.def has no column for Title: name the one that takes it with --column "
            "'NAME=Title'\n" },
        { "ColumnGivenTwice", MappedWith({ "--column", "Program Name=Description", "list.html" }), SampleList(1), 2,
            "quorvane-convert: --column 'Program Name=Description': the column 'Program Name' is given a value "
            "twice\n" },
        { "ColumnGivenAValueAndAText", MappedWith({ "--value", "Program Name=X", "list.html" }), SampleList(1), 2,
            "quorvane-convert: --value 'Program Name=X': the column 'Program Name' is given a value twice\n" },
        { "EveryNeededColumnMissingNamedAtOnce", { "--column", "URL=Description", "-d", "22-Dec-2026", "-c", "Arts",
                                                     "list.html" },
            SampleList(1), 2,
            "quorvane-convert: ./links.def has no column for Title, URL: name the ones that take them with --column "
            "'NAME=Title', --column 'NAME=URL'\n" },
        { "MappedToNoValue", MappedWith({ "--column", "Company=Firm", "list.html" }), SampleList(1), 2,
            "quorvane-convert: --column 'Company=Firm': no value 'Firm'; the values are ID, Title, URL, Date, "
            "Category, Description, Contact Name, Contact Email\n" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TTemporaryDirectory directory;
        WriteAdminFolder(directory, ReorderedLinksDef);
        WriteWholeFile(directory / "list.html", row.List);

        TProcessResult result = Import(directory, row.Arguments, ".");

        EXPECT_EQ(result.ExitStatus, row.ExitStatus);
        // The text and the files are compared for refused rows. The accepted row is judged by its
        // status, so its empty Error does not claim that nothing was printed.
        if (row.ExitStatus != 0) {
            EXPECT_EQ(result.Error, row.Error);
            EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb);
        }
    }
}

// A title longer than its column (75 bytes; 26 syllables of three take 78):
// --skip-invalid leaves its link out and lists why, --shorten cuts it at a
// syllable's end and marks it, and the rest of the list goes in either way.
TEST(SiteImport, SkipInvalidLeavesOutAndShortenCutsWhatBreaksLinksDef)
{
    // The same list goes into two separate directories, once with each option, so neither run sees
    // the other's records as duplicates.
    std::string korean26;
    for (int i = 0; i < 26; ++i)
        korean26 += "\xED\x95\x9C"; // 한
    const std::string list = "<a href=http://k.example/><b>" + korean26 + "</b></a>\nD<br>\n"
        "<a href=http://c.example/><b>B</b></a>\nAbout b<br>";
    // Picks the second field of each line, which is "Program Name" in ReorderedLinksDef. The
    // number of titles found also tells how many records were written.
    auto titles = [](const std::string& added) {
        std::vector<std::string> found;
        std::istringstream lines(added);
        for (std::string line; std::getline(lines, line);)
            found.push_back(AsTheDirectoryReadsIt(line, 18)[1]);
        return found;
    };

    TTemporaryDirectory skipping;
    WriteAdminFolder(skipping, ReorderedLinksDef);
    WriteWholeFile(skipping / "list.html", list);
    TProcessResult skipped = Import(skipping, MappedWith({ "--skip-invalid", "list.html" }), ".");
    ASSERT_EQ(skipped.ExitStatus, 0) << skipped.Error;
    // Searched for and not compared whole, because the import prints its summary to the same
    // stream.
    EXPECT_NE(skipped.Error.find("quorvane-convert: list.html:1: skipped: \"http://k.example/\": Program Name: Too long\n"),
        std::string::npos)
        << skipped.Error;
    // Had the long title been cut or let through, it would stand before "B" here.
    EXPECT_EQ(titles(ReadWholeFile(skipping / "data/links.db").substr(TDirectory().LinksDb.size())),
        (std::vector<std::string> { "B" }));

    TTemporaryDirectory shortening;
    WriteAdminFolder(shortening, ReorderedLinksDef);
    WriteWholeFile(shortening / "list.html", list);
    TProcessResult shortened = Import(shortening, MappedWith({ "--shorten", "list.html" }), ".");
    ASSERT_EQ(shortened.ExitStatus, 0) << shortened.Error;
    EXPECT_NE(shortened.Error.find("warning: 1 link's title or description was shortened to the length of their "
                                   "column, marked \"...\""),
        std::string::npos)
        << shortened.Error;
    // The mark counts towards the limit: 75 - 3 leaves 72 bytes, which are 24 whole syllables, and
    // "..." fills the column. A limit of 74 would have to cut further back so as not to split a
    // syllable.
    EXPECT_EQ(titles(ReadWholeFile(shortening / "data/links.db").substr(TDirectory().LinksDb.size())),
        (std::vector<std::string> { korean26.substr(0, 72) + "...", "B" }));
}

// A links.def of the directory's own encoding, code page 949, beside a UTF-8
// links.db, and without a Description column.
TEST(SiteImport, LinksDefDefaultsGoInAsLinksDbHoldsTextAndMissingColumnsAreSaid)
{
    TTemporaryDirectory directory;
    // Four columns are declared. The default of Status is given as four bytes of code page 949,
    // which are not valid UTF-8, so copying them unchanged would damage a UTF-8 links.db.
    WriteAdminFolder(directory, "%db_def = (\n"
                                "    ID => [0, 'numer', 5, 8, 1, '', ''],\n"
                                "    Title => [1, 'alpha', 40, 75, 1, '', ''],\n"
                                "    URL => [2, 'alpha', 40, 75, 1, 'http://', ''],\n"
                                "    Status => [3, 'alpha', 10, 10, 0, '\xB4\xBA\xBD\xBA', ''],\n"
                                ");\n");
    // Replaces the links.db that WriteAdminFolder wrote. Its one Korean syllable is what shows the
    // file to be UTF-8; the default records are plain ASCII and would not tell.
    WriteWholeFile(directory / "data/links.db", "1|" + std::string("\xED\x95\x9C") + "|http://a.example/|x\n");
    WriteWholeFile(directory / "list.html", SampleList(1));
    TProcessResult result = Import(directory, { "-d", "22-Dec-2026", "-c", "Arts", "--name=", "--email=", "list.html" }, ".");
    EXPECT_EQ(result.ExitStatus, 0);
    // The five values without a column are named in a single warning and the import goes on. The
    // title and the address do have columns here; a links.def without those is refused with status
    // 2 in the test of its rules.
    EXPECT_EQ(result.Error,
        "quorvane-convert: warning: links.def has no column for \"Date\", \"Category\", \"Description\", \"Contact "
        "Name\", \"Contact Email\": the import's values for them are not written\n"
        "quorvane-convert: 1 record (7) appended to ./data/links.db (utf-8); ./data/linksid.txt now holds 7; rebuild "
        "the directory's pages to show them\n");
    // The new record has four fields, as links.def asks. Its last one is the default of Status
    // turned from four bytes of code page 949 into six of UTF-8.
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), "1|\xED\x95\x9C|http://a.example/|x\n"
                                                         "7|Title 1|http://site1.example/|\xEB\x89\xB4\xEC\x8A\xA4\n");
}

TEST(SiteImport, ValueGivesAColumnOneTextInEveryRecord)
{
    TTemporaryDirectory directory;
    WriteAdminFolder(directory, ReorderedLinksDef);
    WriteWholeFile(directory / "list.html", SampleList(1));
    TProcessResult result = Import(directory, MappedWith({ "--value", "Company= Acme=Inc ", "list.html" }), ".");
    ASSERT_EQ(result.ExitStatus, 0) << result.Error;
    std::string added = ReadWholeFile(directory / "data/links.db").substr(TDirectory().LinksDb.size());
    EXPECT_EQ(AsTheDirectoryReadsIt(added.substr(0, added.find('\n')), 18)[15], "Acme=Inc");

    // The id, the title and the address are each record's own.
    const std::pair<const char*, const char*> own[] = { { "ID=7", "ID' takes the id" },
        { "URL=http://x.example/", "URL' takes the address" } };
    for (const auto& [value, refusal] : own) {
        SCOPED_TRACE(value);
        result = Import(directory, MappedWith({ "--value", value, "list.html" }), ".");
        EXPECT_EQ(result.ExitStatus, 2);
        EXPECT_EQ(result.Error, "quorvane-convert: --value '" + std::string(value) + "': the column '"
                + std::string(refusal) + " of each record, not one text for all\n");
    }
}

TEST(SiteImport, LinksDefThatCannotBeReadNamesItsLine)
{
    TTemporaryDirectory directory;
    // The entry for Title opens on the third line and breaks off after its second value, so the
    // closing parenthesis of the whole list arrives inside it.
    WriteAdminFolder(directory, "%db_def = (\n    ID => [0, 'numer', 5, 8, 1, '', ''],\n    Title => [1, 'alpha',\n);\n");
    WriteWholeFile(directory / "list.html", SampleList(1));
    TProcessResult result = Import(directory, MappedWith({ "list.html" }), ".");
    EXPECT_EQ(result.ExitStatus, 1);
    // Only the file and line are fixed here; the wording after them can change without breaking
    // the test.
    EXPECT_TRUE(result.Error.starts_with("quorvane-convert: ./links.def:3: ")) << result.Error;
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb);
}

// The links.def every directory ships, whose 18 columns are those of the
// record written without one, and a keeper's edit of it: its title column
// renamed and a column added before the address, the index variables moved
// with them.
std::string StockLinksDef()
{
    return ReadWholeFile(std::string(LINKS_DEF_FIXTURES) + "/links.def");
}

std::string EditedLinksDef()
{
    return ReadWholeFile(std::string(LINKS_DEF_FIXTURES) + "/links-edited.def");
}

// A contact, as the stock file's columns may not be blank.
std::vector<std::string> WithContact(std::vector<std::string> arguments)
{
    const std::vector<std::string> values { "-d", "22-Dec-2026", "-c", "Arts", "--name", "Kim", "--email",
        "kim@example.com" };
    arguments.insert(arguments.begin(), values.begin(), values.end());
    return arguments;
}

// The admin folder named, and the data folder in it, which the directory's
// scripts read through the same links.def.
const char* const AdminAndDataFolder[] = { ".", "data" };

TEST(SiteImport, StockLinksDefWritesTheDirectorysOwnRecord)
{
    for (const char* folder : AdminAndDataFolder) {
        SCOPED_TRACE(folder);
        TTemporaryDirectory directory;
        WriteAdminFolder(directory, StockLinksDef());
        WriteWholeFile(directory / "links.cfg", "1;\n");
        WriteWholeFile(directory / "list.html", SampleList(2));

        TProcessResult result = Import(directory, WithContact({ "list.html" }), folder);

        ASSERT_EQ(result.ExitStatus, 0) << result.Error;
        EXPECT_EQ(result.Error.find("warning"), std::string::npos) << result.Error;
        EXPECT_EQ(ReadWholeFile(directory / "data/links.db"),
            TDirectory().LinksDb
                + "7|Title 1|http://site1.example/|22-Dec-2026|Arts||About 1||Kim|kim@example.com|0|No|No|0|0|Yes||No\n"
                  "8|Title 2|http://site2.example/|22-Dec-2026|Arts||About 2||Kim|kim@example.com|0|No|No|0|0|Yes||No\n");
    }
}

TEST(SiteImport, StockLinksDefsRulesHoldThroughEitherFolder)
{
    std::string title76 = "<a href=http://long.example/><b>" + std::string(76, 't') + "</b></a>\nD<br>";
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string List;
        std::string Error;
    };
    const TCase cases[] = {
        { "a blank contact name", WithContact({ "--name=", "list.html" }), SampleList(1),
            "quorvane-convert: list.html:1: Contact Name: Can not be left blank\n" },
        { "an e-mail address out of its pattern", WithContact({ "--email=nobody", "list.html" }), SampleList(1),
            "quorvane-convert: list.html:1: Contact Email: Invalid format\n" },
        { "a title beyond its 75 bytes", WithContact({ "list.html" }), title76,
            "quorvane-convert: list.html:1: Title: Too long\n" },
    };
    for (const TCase& row : cases) {
        for (const char* folder : AdminAndDataFolder) {
            SCOPED_TRACE(std::string(row.Name) + " through " + folder);
            TTemporaryDirectory directory;
            WriteAdminFolder(directory, StockLinksDef());
            WriteWholeFile(directory / "list.html", row.List);

            TProcessResult result = Import(directory, row.Arguments, folder);

            EXPECT_EQ(result.ExitStatus, 1);
            EXPECT_EQ(result.Error, row.Error + NothingWritten);
            EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb);
        }
    }
}

// No --column: the title goes to 'Site Name' by $db_title and the address to
// column 3 by $db_url, where duplicates are looked for too.
TEST(SiteImport, KeepersLinksDefTakesEachValueWhereItsIndexVariableSays)
{
    const std::string held = "1|Old 1|Japan|http://a.example/|1-Jan-2026|Arts||About||Kim|kim@example.com|0|No|No|0|"
                             "0|Yes||No\n";
    for (const char* folder : AdminAndDataFolder) {
        SCOPED_TRACE(folder);
        TTemporaryDirectory directory;
        WriteAdminFolder(directory, EditedLinksDef());
        WriteWholeFile(directory / "data/links.db", held);
        WriteWholeFile(directory / "list.html", SampleList(1));
        WriteWholeFile(directory / "again.html", "<a href=http://a.example/><b>A</b></a>\nAgain<br>");

        TProcessResult result = Import(directory, WithContact({ "list.html" }), folder);
        ASSERT_EQ(result.ExitStatus, 0) << result.Error;
        EXPECT_EQ(ReadWholeFile(directory / "data/links.db"),
            held + "7|Title 1|Korea|http://site1.example/|22-Dec-2026|Arts||About 1||Kim|kim@example.com|0|No|No|0|0|"
                   "Yes||No\n");

        TProcessResult again = Import(directory, WithContact({ "again.html" }), folder);
        EXPECT_EQ(again.ExitStatus, 1);
        EXPECT_EQ(again.Error,
            "quorvane-convert: again.html:1: \"http://a.example/\" is a duplicate of id 1 in links.db\n"
                + NothingWritten);
    }
}

// quorvane-export reads the admin folder's links.def as the import does.
TEST(SiteExport, ReadsTheLinksDefOfTheAdminFolder)
{
    struct TCase {
        const char* Name;
        std::string LinksDef;
        std::string Db;
    };
    const TCase cases[] = {
        { "the stock links.def", StockLinksDef(), DirectoryRecord(1, "http://a.example/") },
        { "a keeper's links.def", EditedLinksDef(),
            "1|Old 1|Japan|http://a.example/|1-Jan-2026|Arts||About||Kim|kim@example.com|0|No|No|0|0|Yes||No\n" },
    };
    for (const TCase& row : cases) {
        for (const char* folder : AdminAndDataFolder) {
            SCOPED_TRACE(std::string(row.Name) + " through " + folder);
            TTemporaryDirectory directory;
            WriteAdminFolder(directory, row.LinksDef);
            WriteWholeFile(directory / "data/links.db", row.Db);

            TProcessResult result = RunProcess({ EXPORT_PROGRAM, "--site", folder, "--format", "list" },
                { directory.Path().string() });

            EXPECT_EQ(result.ExitStatus, 0) << result.Error;
            EXPECT_EQ(result.Output, "<a href=http://a.example/><b>Old 1</b></a>\nAbout<br>");
        }
    }
}

}

namespace {

// One syllable in both encodings, three bytes in UTF-8 and two in code page 949. The rows use the
// pair to tell text that was converted from text that was copied.
const std::string HanUtf8 = "\xED\x95\x9C";
const std::string HanCp949 = "\xC7\xD1";
const std::string NewsUtf8 = "\xEB\x89\xB4\xEC\x8A\xA4"; // 뉴스
// The same word as NewsUtf8. The rows give the category in UTF-8 on the command line and expect
// these bytes wherever links.db is in code page 949.
const std::string NewsCp949 = "\xB4\xBA\xBD\xBA";

// The values given on the command line come in the terminal's UTF-8.
TProcessResult ImportFromUtf8Terminal(
    const TTemporaryDirectory& directory, std::vector<std::string> arguments, const char* locale = "C.UTF-8")
{
    // Uses "data" as the folder, so no links.def is involved and the records have the 18 default
    // fields.
    std::vector<std::string> command { CONVERT_PROGRAM, "-q", "--site", "data", "-d", "22-Dec-2026", "--name=",
        "--email=" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    // LC_ALL takes precedence over LANG and the other LC_ variables, so the locale of whoever runs
    // the tests does not decide how the arguments are read.
    return RunProcess(command, { directory.Path().string(), "", [locale] { ::setenv("LC_ALL", locale, 1); } });
}

// Three texts meet in a record, each with an encoding of its own: the list, the command line and
// links.db. The record has to be in that of links.db, and where an encoding can't be told or
// doesn't fit, the import has to refuse and leave the file alone.
TEST(SiteImport, ValuesReachLinksDbInItsEncoding)
{
    struct TCase {
        const char* Name;
        std::string DbBefore;   // its bytes show its encoding
        std::string Categories; // in links.db's encoding
        std::string Title;      // in the list's encoding
        std::vector<std::string> Arguments;
        int ExitStatus;
        std::string Error;
        std::string Added; // title|category as written
        // One row sets "C", whose character set is neither UTF-8 nor code page 949. The argument
        // is then taken to be in links.db's encoding, and the message has to say so when its bytes
        // don't fit.
        const char* Locale = "C.UTF-8";
    };
    const std::string utf8Db = "1|" + HanUtf8 + "|http://a.example/|x\n";
    const std::string cp949Db = "1|" + HanCp949 + "|http://a.example/|x\n";
    // An ASCII links.db gives no hint of its encoding, and the bytes C2 A1 are valid in both, so
    // such rows name it with --encoding or, in one case, expect to be asked. In Cp949IntoCp949 the
    // list needs no conversion but the category does: it is typed in UTF-8 and has to be found in
    // a categories.db of code page 949.
    const TCase cases[] = {
        { "Utf8IntoUtf8", utf8Db, "1|" + NewsUtf8 + "|\n", HanUtf8, { "-c", NewsUtf8, "list.html" }, 0, "",
            HanUtf8 + "|" + NewsUtf8 },
        { "Cp949IntoCp949", cp949Db, "1|" + NewsCp949 + "|\n", HanCp949, { "-c", NewsUtf8, "list.html" }, 0, "",
            HanCp949 + "|" + NewsCp949 },
        { "Utf8IntoCp949Converted", cp949Db, "1|" + NewsCp949 + "|\n", HanUtf8,
            { "--input-encoding", "utf-8", "-c", NewsUtf8, "list.html" }, 0, "", HanCp949 + "|" + NewsCp949 },
        { "Cp949IntoUtf8Converted", utf8Db, "1|" + NewsUtf8 + "|\n", HanCp949,
            { "--input-encoding=cp949", "-c", NewsUtf8, "list.html" }, 0, "", HanUtf8 + "|" + NewsUtf8 },
        { "Cp949ListIntoUtf8DbRefused", utf8Db, "1|" + NewsUtf8 + "|\n", HanCp949, { "-c", NewsUtf8, "list.html" }, 1,
            "quorvane-convert: list.html:1: the title: not valid utf-8 (links.db is utf-8; --input-encoding names the "
            "list's)\n" + NothingWritten,
            "" },
        { "EncodingNamedForAnAsciiDb", "1|A|http://a.example/|x\n", "1|" + NewsCp949 + "|\n", HanCp949,
            { "--encoding", "cp949", "-c", NewsUtf8, "list.html" }, 0, "", HanCp949 + "|" + NewsCp949 },
        { "DbValidInBothAsksForItsEncoding", "1|\xC2\xA1|http://a.example/|x\n", "1|Arts|\n", "T",
            { "-c", "Arts", "list.html" }, 2,
            "quorvane-convert: data/links.db: its bytes are valid both as UTF-8 and as code page 949: name its "
            "encoding with --encoding utf-8 or --encoding cp949\n",
            "" },
        { "DbValidInBothNamed", "1|\xC2\xA1|http://a.example/|x\n", "1|" + NewsCp949 + "|\n", HanCp949,
            { "--encoding", "cp949", "-c", NewsUtf8, "list.html" }, 0, "", HanCp949 + "|" + NewsCp949 },
        { "ValueOfTheCLocaleNamesIt", cp949Db, "1|" + NewsCp949 + "|\n", HanCp949, { "-c", NewsUtf8, "list.html" },
            2,
            "quorvane-convert: --category \"" + NewsUtf8 + "\": not valid cp949 (links.db is cp949; the locale's "
            "ANSI_X3.4-1968 is neither, so it was taken as links.db's)\n",
            "", "C" },
        { "NoSuchEncoding", utf8Db, "1|Arts|\n", "T", { "--encoding", "latin1", "-c", "Arts", "list.html" }, 2,
            "quorvane-convert: --encoding takes cp949 or utf-8, not 'latin1'\n", "" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TTemporaryDirectory directory;
        // Set up by hand because the file contents vary by row. There is no linksid.txt and no
        // validate.db, and the imports have to manage without them.
        fs::create_directory(directory.Path() / "data");
        WriteWholeFile(directory / "data/links.db", row.DbBefore);
        WriteWholeFile(directory / "data/categories.db", row.Categories);
        WriteWholeFile(directory / "list.html", "<a href=http://b.example/><b>" + row.Title + "</b></a>\nD<br>");

        TProcessResult result = ImportFromUtf8Terminal(directory, row.Arguments, row.Locale);

        EXPECT_EQ(result.ExitStatus, row.ExitStatus) << result.Error;
        // Error and DbBefore are compared for refused rows. For the others the bytes of the new
        // record are the proof, and the loop goes on to them below.
        if (row.ExitStatus != 0) {
            EXPECT_EQ(result.Error, row.Error);
            EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), row.DbBefore);
            continue;
        }
        // Added packs two expected texts into one string, parted at the first pipe, so neither may
        // hold a pipe itself.
        std::string title = row.Added.substr(0, row.Added.find('|'));
        std::string category = row.Added.substr(row.Added.find('|') + 1);
        // The only id in use is 1, so the new record gets 3. The line end follows the old line,
        // which ends in LF.
        EXPECT_EQ(ReadWholeFile(directory / "data/links.db"),
            row.DbBefore + "3|" + title + "|http://b.example/|22-Dec-2026|" + category + "||D||||0|No|No|0|0|Yes||No\n");
    }
}

}

namespace {

// The directory's scripts beside an import, as processes: its page build,
// which copies links.db and renames the copy over it without a lock, and
// the user's stop signals.

std::vector<std::string> ImportCommand(const std::string& list, std::vector<std::string> more = {})
{
    // The command of an import for the tests that start it themselves, beside other processes.
    // Extra options go behind Values and the list's name comes last.
    std::vector<std::string> command { CONVERT_PROGRAM, "-q", "--site", "data" };
    command.insert(command.end(), Values.begin(), Values.end());
    command.insert(command.end(), more.begin(), more.end());
    command.push_back(list);
    return command;
}

// Returns while the script is still running. The caller has to wait for the process, both to know
// that the script is done and because it works in the temporary directory, which must outlive it.
int StartShell(const TTemporaryDirectory& directory, const std::string& script)
{
    return StartProcess({ "/bin/sh", "-c", script }, { directory.Path().string() });
}

// A build that begins once the import has appended to links.db: `then`
// runs when the file grows past `before` bytes.
std::string OnceLinksDbGrowsPast(size_t before, const std::string& then)
{
    // Loops without a pause, so the script goes on very soon after the first new bytes arrive,
    // while a long import is still writing. The import has to append something, or the loop, and a
    // test waiting for it, would not end. "stat -c %s" is the GNU form that prints a file's size.
    return "while [ $(stat -c %s data/links.db) -le " + std::to_string(before) + " ]; do :; done; " + then;
}

// Counts line feeds, so a last line that was cut short would not be counted as a record.
size_t LinesOf(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SiteImport, WaitsForAPageBuildUnderWayAndWritesIntoItsResult)
{
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "list.html", SampleList(2));
    // Stands in for the page build: the copy is visible for two seconds as links.db.bak and then
    // takes the place of links.db. Records written to the old file in that time would vanish with
    // the rename.
    int build = StartShell(directory, "cp data/links.db data/links.db.bak; sleep 2; mv data/links.db.bak data/links.db");
    // The import may start only once the copy can be seen. Otherwise it might finish before the
    // build begins and there would be nothing to wait for.
    while (!fs::exists(directory.Path() / "data/links.db.bak"))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    TProcessResult result = RunProcess(ImportCommand("list.html"), { directory.Path().string() });

    EXPECT_EQ(WaitForProcess(build), 0);
    EXPECT_EQ(result.ExitStatus, 0);
    // The message about waiting is expected once, however long the wait takes.
    EXPECT_EQ(result.Error,
        "quorvane-convert: waiting for the directory's page build to end (data/links.db.bak is there)\n"
            + Summary(2, 7, 8));
    // This is the file the build renamed into place, so the records being in it shows that the
    // import opened links.db after the build had ended.
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb + Imported(2, 7));
}

// A build that starts once the import writes and renames its copy of the
// old links.db over it afterwards: the import's records are gone from it,
// and the import writes them again, saying so.
TEST(SiteImport, RecordsThatAPageBuildTookAwayAreWrittenAgain)
{
    constexpr int Links = 400000;
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "list.html", SampleList(Links));
    const size_t before = TDirectory().LinksDb.size();
    int build = StartShell(directory,
        OnceLinksDbGrowsPast(before,
            "head -c " + std::to_string(before) + " data/links.db > data/links.db.bak; sleep 0.5; "
                + "mv data/links.db.bak data/links.db"));

    TProcessResult result = RunProcess(ImportCommand("list.html"), { directory.Path().string() });

    EXPECT_EQ(WaitForProcess(build), 0);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Error, Summary(Links, 7, 6 + Links) + "quorvane-convert: " + std::to_string(Links)
            + " records of the import that a rewrite of links.db took out were written again\n");
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb + Imported(Links, 7));
    EXPECT_EQ(ReadWholeFile(directory / "data/linksid.txt"), std::to_string(6 + Links));
}

// A build that begins as the import writes and does not end within the
// wait: whether the records stay is not known, so the id file goes past
// them all and the import fails saying so.
TEST(SiteImport, PageBuildThatDoesNotEndAfterTheWritingLeavesTheIdsTaken)
{
    // Long for the same reason as above: the build has to begin before the last record is written.
    constexpr int Links = 400000;
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "list.html", SampleList(Links));
    const size_t before = TDirectory().LinksDb.size();
    // The copy stays for four seconds against a wait of one, so the import gives up while it is
    // still there. In the end the script removes the copy and does not rename it, so this links.db
    // keeps its records, which the import can't know.
    int build = StartShell(
        directory, OnceLinksDbGrowsPast(before, "cp data/links.db data/links.db.bak; sleep 4; rm data/links.db.bak"));

    TProcessResult result
        = RunProcess(ImportCommand("list.html", { "--build-wait", "1" }), { directory.Path().string() });

    EXPECT_EQ(WaitForProcess(build), 0);
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_NE(result.Error.find("whether its " + std::to_string(Links)
                  + " records are in links.db is not known: look for them after the build"),
        std::string::npos)
        << result.Error;
    // The ids run from 7 to 6 + 400000 = 400006. As the records may still be there, the file has
    // to hold the last of them, so that a later add can't give out one of these ids again.
    EXPECT_EQ(ReadWholeFile(directory / "data/linksid.txt"), std::to_string(6 + Links));
}

// The ids are taken before the first record is written, so a stop part-way
// leaves a gap, never an id the directory gives again; SIGKILL, which no
// program can hold back, too.
TEST(SiteImport, StopSignalEndsTheImportAfterWholeRecordsWithItsIdsTaken)
{
    constexpr int Links = 600000;
    for (int signal : { SIGTERM, SIGINT, SIGHUP, SIGKILL }) {
        SCOPED_TRACE(signal);
        TTemporaryDirectory directory;
        WriteDirectory(directory, {});
        WriteWholeFile(directory / "list.html", SampleList(Links));
        const size_t before = TDirectory().LinksDb.size();
        int import = StartProcess(ImportCommand("list.html"), { directory.Path().string() });
        while (fs::file_size(directory.Path() / "data/links.db") <= before)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(import, signal);
        int endedBy = 0;
        EXPECT_EQ(WaitForProcess(import, &endedBy), -1);
        EXPECT_EQ(endedBy, signal);

        std::string added = ReadWholeFile(directory / "data/links.db").substr(before);
        EXPECT_GT(LinesOf(added), 0u);
        EXPECT_LT(LinesOf(added), size_t(Links)) << "the signal came after the last record";
        if (signal != SIGKILL) {
            ASSERT_TRUE(added.ends_with('\n'));
            EXPECT_EQ(added, Imported(static_cast<int>(LinesOf(added)), 7));
        }
        EXPECT_EQ(ReadWholeFile(directory / "data/linksid.txt"), std::to_string(6 + Links));
    }
}

// Two imports of one list at the same time: the second checks after the
// first has written, so every address is written once.
TEST(SiteImport, TwoImportsOfOneListAtOnceWriteItOnce)
{
    // Both processes read the same list without --skip-duplicates, so the one that comes second
    // has to find the addresses taken and refuse the whole list.
    constexpr int Links = 3000;
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "list.html", SampleList(Links));
    int first = StartProcess(ImportCommand("list.html"), { directory.Path().string() });
    int second = StartProcess(ImportCommand("list.html"), { directory.Path().string() });
    int statuses[] = { WaitForProcess(first), WaitForProcess(second) };
    // Either import may win. Sorting puts the winner's 0 in front of the loser's 1, whichever
    // process it was.
    std::sort(std::begin(statuses), std::end(statuses));
    EXPECT_EQ(statuses[0], 0);
    EXPECT_EQ(statuses[1], 1);
    // One full set of records, numbered from 7 without a break: neither a second set nor a mixture
    // of the two.
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb + Imported(Links, 7));
}

}

namespace {

// The directory's add form, as it takes an id: reads linksid.txt without a
// lock, opens it for writing (which empties it), locks it, writes the number
// it read plus one, and appends the link to validate.db under a lock.
const char* AddFormLoop = R"(
use Fcntl qw(:flock);
for my $n (1 .. $ARGV[0]) {
    open(my $in, '<', 'data/linksid.txt') or next; my $id = <$in>; close($in);
    $id = 0 unless defined $id && $id =~ /^\d+$/;
    select(undef, undef, undef, rand(0.02));
    open(my $out, '>', 'data/linksid.txt') or die; flock($out, LOCK_EX); print $out $id + 1; close($out);
    open(my $db, '>>', 'data/validate.db') or die; flock($db, LOCK_EX);
    print $db ($id + 1) . "|Form $n|http://form$n.example/|1-Jan-2026|Arts||D||||0|No|No|0|0|Yes||No\n"; close($db);
    select(undef, undef, undef, rand(0.01));
}
)";

// Every id in links.db and validate.db with how many records hold it.
std::map<std::string, int> IdsIn(const TTemporaryDirectory& directory)
{
    // Keyed by the id as text, exactly as it stands before the first pipe. A count above 1 can
    // come from two records in one file or from one in each.
    std::map<std::string, int> ids;
    for (const char* file : { "data/links.db", "data/validate.db" }) {
        std::istringstream lines(ReadWholeFile(directory / file));
        for (std::string line; std::getline(lines, line);)
            ++ids[line.substr(0, line.find('|'))];
    }
    return ids;
}

// Two visitors' add forms beside imports: every id held twice is named by
// the imports, and the last import, once the forms are done, names every
// one itself, whoever gave it.
TEST(SiteImport, IdsTheAddFormGivesTwiceAreMendedOrNamed)
{
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "add.pl", AddFormLoop);
    int visitors[] = { StartProcess({ "/usr/bin/perl", "add.pl", "60" }, { directory.Path().string() }),
        StartProcess({ "/usr/bin/perl", "add.pl", "60" }, { directory.Path().string() }) };
    std::string reported;
    for (int run = 0; run < 12; ++run) {
        std::string list;
        for (int n = 0; n < 3; ++n)
            list += "<a href=http://import" + std::to_string(run) + "-" + std::to_string(n)
                + ".example/><b>T</b></a>\nD<br>\n";
        WriteWholeFile(directory / "list.html", list);
        TProcessResult result = RunProcess(ImportCommand("list.html"), { directory.Path().string() });
        EXPECT_TRUE(result.ExitStatus == 0 || result.Error.find("is held by more than one record") != std::string::npos)
            << result.Error;
        reported += result.Error;
    }
    for (int visitor : visitors)
        EXPECT_EQ(WaitForProcess(visitor), 0);
    WriteWholeFile(directory / "list.html", SampleList(1));
    const std::string last = RunProcess(ImportCommand("list.html"), { directory.Path().string() }).Error;
    for (const auto& [id, holders] : IdsIn(directory)) {
        if (holders > 1) {
            EXPECT_NE(reported.find("id " + id + " is held by more than one record"), std::string::npos) << "id " << id;
            EXPECT_NE(last.find("id " + id + " is held by more than one record"), std::string::npos) << "id " << id;
        }
    }
    // The id file ends at or above every id in use, unless the form wrote last.
    int largest = 0;
    for (const auto& [id, holders] : IdsIn(directory))
        largest = std::max(largest, std::stoi(id));
    EXPECT_GE(std::stoi(ReadWholeFile(directory / "data/linksid.txt")), largest - 1);
}

}

namespace {

// Standard input is kept in a file of the user's own, which goes when a
// signal ends the import while it is still being copied.
TEST(SiteImport, CopyOfStandardInputIsPrivateAndGoesWithASignal)
{
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    // TMPDIR points here, so the copy is the only thing that appears in this folder and the test
    // needs no knowledge of its name.
    fs::create_directory(directory.Path() / "tmp");
    ASSERT_EQ(::mkfifo((directory / "in.fifo").c_str(), 0600), 0);
    // exec puts the converter in the shell's place under the same process id, so the signal sent
    // below reaches the import and not a shell waiting for it.
    std::string command = "TMPDIR=tmp exec " + std::string(CONVERT_PROGRAM)
        + " -q --site data -d 22-Dec-2026 -c Arts - < in.fifo";
    int import = StartShell(directory, command);
    // Opening a FIFO waits for the other end: the shell's redirection and this line release each
    // other. The stream has to stay open until the signal is sent, because closing it would end
    // the import's input and let it go on to write.
    std::ofstream fifo(directory / "in.fifo", std::ios::binary);
    // The flush sends the link through at once; in the stream's buffer the import would not see
    // it.
    fifo << SampleList(1) << std::flush;
    fs::path spool;
    // The folder stays empty until the import has created its copy. Polling for the file makes
    // sure that the signal comes when there is something to clean up.
    while (spool.empty()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(directory.Path() / "tmp"))
            spool = entry.path();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exactly mode 0600: no one but the owner can read the list, which matters as temporary
    // folders are commonly shared.
    EXPECT_EQ(fs::status(spool).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // It waits for more of standard input, which the test holds open.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(import, SIGTERM);
    int endedBy = 0;
    // The import ends by the signal, not with a status of its own, and still has to have removed
    // its copy, which the next checks look for.
    EXPECT_EQ(WaitForProcess(import, &endedBy), -1);
    EXPECT_EQ(endedBy, SIGTERM);
    EXPECT_TRUE(fs::is_empty(directory.Path() / "tmp"));
    // The input had not ended, so no record may be in links.db, although one complete link had
    // already come through.
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb);
}

}

namespace {

// The admin's delete or modify, as the directory's script does it: it reads
// links.db under a shared lock, then opens it for writing, which empties
// it, and only then takes the exclusive lock to write back what it read.
const char* AdminRewriteLoop = R"(
use Fcntl qw(:flock);
for my $n (1 .. $ARGV[0]) {
    open(my $in, '<', 'data/links.db') or die; flock($in, LOCK_SH); my @lines = <$in>; close($in);
    select(undef, undef, undef, rand(0.02));
    open(my $out, '>', 'data/links.db') or die; flock($out, LOCK_EX); print $out @lines; close($out);
    select(undef, undef, undef, rand(0.03));
}
)";

std::string ImportList(int run, int links)
{
    std::string list;
    for (int n = 0; n < links; ++n)
        list += "<a href=http://import" + std::to_string(run) + "-" + std::to_string(n)
            + ".example/><b>T</b></a>\nD<br>\n";
    return list;
}

// An import that says it succeeded has every record in links.db, those the
// admin's rewrite took out written again; one that lost records all the
// same says so. The admin writes back within moments of its read, as its
// script does: one held up for longer than the import gives the directory's
// scripts after the writing could still take records out unseen.
TEST(SiteImport, AdminRewritingLinksDbBesideTheImportNeverPassesWithARecordMissing)
{
    constexpr int Links = 2000;
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "admin.pl", AdminRewriteLoop);
    int admin = StartProcess({ "/usr/bin/perl", "admin.pl", "60" }, { directory.Path().string() });
    std::vector<int> passed;
    for (int run = 0; run < 10; ++run) {
        WriteWholeFile(directory / "list.html", ImportList(run, Links));
        TProcessResult result = RunProcess(ImportCommand("list.html"), { directory.Path().string() });
        if (result.ExitStatus == 0) {
            passed.push_back(run);
            continue;
        }
        // The admin empties links.db as the check reads it: nothing is written.
        if (result.Error.ends_with("quorvane-convert: nothing was written\n")) {
            EXPECT_EQ(ReadWholeFile(directory / "data/links.db").find("import" + std::to_string(run) + "-"),
                std::string::npos);
            continue;
        }
        EXPECT_NE(result.Error.find("records are not in it as written"), std::string::npos) << result.Error;
        EXPECT_NE(result.Error.find("run the same command again with --skip-duplicates"), std::string::npos);
    }
    EXPECT_EQ(WaitForProcess(admin), 0);
    const std::string db = ReadWholeFile(directory / "data/links.db");
    for (int run : passed) {
        for (int n = 0; n < Links; ++n) {
            std::string url = "|http://import" + std::to_string(run) + "-" + std::to_string(n) + ".example/|";
            ASSERT_NE(db.find(url), std::string::npos) << "run " << run << " passed without" << url;
        }
    }
}

// A write that fails part-way (here a file size limit: the disk had room at
// the check) takes every record of the import back out.
TEST(SiteImport, WriteThatFailsPartWayLeavesLinksDbAsItWas)
{
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    WriteWholeFile(directory / "list.html", SampleList(20000));

    TProcessResult result = RunProcess(ImportCommand("list.html"), { directory.Path().string(), "", [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 100000, 100000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    } });

    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Error, "quorvane-convert: data/links.db: cannot write: File too large; links.db is as it was "
                            "before the import\n");
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb);
    EXPECT_EQ(ReadWholeFile(directory / "data/linksid.txt"), std::to_string(6 + 20000));
}

// An id file the import creates is the directory's: the web server that
// runs its add form must write it, whoever ran the import.
TEST(SiteImport, IdFileCreatedTakesTheOwnerAndPermissionsOfLinksDb)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another owner needs root";
    TTemporaryDirectory directory;
    WriteDirectory(directory, { .IdFile = std::nullopt });
    const std::string db = directory / "data/links.db";
    ASSERT_EQ(::chown(db.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(db.c_str(), 0664), 0);
    WriteWholeFile(directory / "list.html", SampleList(2));

    TProcessResult result = RunProcess(ImportCommand("list.html"), { directory.Path().string() });

    EXPECT_EQ(result.ExitStatus, 0) << result.Error;
    struct stat status {};
    ASSERT_EQ(::stat((directory / "data/linksid.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_mode & 07777, 0664u);
}

}

namespace {

// A copy of standard input that cannot be written whole (a full TMPDIR,
// here a file size limit) goes, and the import says why.
TEST(SiteImport, CopyOfStandardInputThatCannotBeWrittenGoesAndSaysWhy)
{
    TTemporaryDirectory directory;
    WriteDirectory(directory, {});
    fs::create_directory(directory.Path() / "tmp");
    TProcessOptions options { directory.Path().string(), SampleList(5000), [] {
        ::setenv("TMPDIR", "tmp", 1);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 100000, 100000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    } };

    TProcessResult result = RunProcess(ImportCommand("-"), options);

    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_TRUE(result.Error.starts_with("quorvane-convert: tmp/")) << result.Error;
    EXPECT_TRUE(result.Error.ends_with(": cannot keep standard input for the two readings: File too large\n"))
        << result.Error;
    EXPECT_TRUE(fs::is_empty(directory.Path() / "tmp"));
    EXPECT_EQ(ReadWholeFile(directory / "data/links.db"), TDirectory().LinksDb);
}

}
