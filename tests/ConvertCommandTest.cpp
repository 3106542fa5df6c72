#include "tests/Process.h"
#include "tests/TestSupport.h"
#include "tests/WindowDefaults.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;

// AVX2 where the processor has it; SSE2 belongs to every other x86-64
// processor; elsewhere the program searches byte by byte.
std::string ProcessorSearch()
{
#if defined(__x86_64__)
    // Asked while the test runs, not while it is built, so the expected last line of --version
    // follows the processor at hand. The line end is part of the value because the case compares
    // the whole output.
    return __builtin_cpu_supports("avx2") ? "AVX2\n" : "SSE2\n";
#else
    return "scalar\n";
#endif
}

// Records of SampleList with the command line's default values.
std::string DefaultRecords(int count, int32_t first)
{
    // The number given is that of the first record itself, one above the start number on the
    // command line: "-n 41" with two links is checked by DefaultRecords(2, 42), records 42 and 43.
    return SampleRecords(count, first, WindowDefaults());
}

// The log a run prints for the first count links. Failing runs use it too: a list that breaks
// after its first good pair still expects LogOf(1).
std::string LogOf(int count)
{
    std::string log;
    for (const std::string& line : SampleLogLines(count))
        log += line + "\n";
    return log;
}

// A browser's export: a folder, a description over two lines, a bookmarklet,
// a separator and a link without a date.
const std::string BookmarkFile = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                                 "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                                 "<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL><p>\r\n"
                                 "<DT><H3 ADD_DATE=\"1700000000\">News | Weather</H3>\r\n<DL><p>\r\n"
                                 "<DT><A HREF=\"https://news.example/?a=1&amp;b=2\" ADD_DATE=\"1700000001\" "
                                 "ICON=\"data:image/png;base64,AAAA\">Tom &amp; Jerry&#39;s caf&eacute;</A>\r\n"
                                 "<DD>Cartoons,\r\nand more\r\n"
                                 "<DT><A HREF=\"javascript:alert(1)\">Alert</A>\r\n</DL><p>\r\n<HR>\r\n"
                                 "<DT><A HREF=\"http://plain.example/\"></A>\r\n</DL><p>\r\n";

// 102 bookmarklets from line 6 on, then one link.
std::string ManyBookmarklets()
{
    std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META CHARSET=\"UTF-8\">\n<TITLE>B</TITLE>\n<H1>B</H1>\n<DL>\n";
    for (int n = 0; n < 102; ++n)
        file += "<DT><A HREF=\"javascript:f()\">F</A>\n";
    return file + "<DT><A HREF=\"http://a.example/\">A</A>\n</DL>\n";
}

// What the check says of them: the first hundred, then how many more.
std::string ManyBookmarkletsChecked()
{
    std::string report;
    for (int line = 6; line < 106; ++line)
        report += "quorvane-convert: list.html:" + std::to_string(line) + ": left out: javascript: address\n";
    return report + "quorvane-convert: list.html: and 2 more left out\n"
                    "quorvane-convert: list.html: 1 link, 0 malformed pairs, left out: 102 links of other schemes "
                    "than http and https\n";
}

const std::string Malformed = SampleList(1) + "\n<a href=https://b/><b>B</b></a>\nD<br>\n<a href=http://c/>C</a>\nE<br>";

// One run: the files and input it starts with, and what it must leave. Rows are filled by
// position, so a field put in the middle shifts the values of every row.
struct TCommandCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string List;                   // always written, as list.html
    // Content of links.db before the run; nullopt means that the file is not there at the start.
    std::optional<std::string> DbBefore;
    int ExitStatus;
    // nullopt leaves the stream uncompared, while "" demands that nothing was printed. The same
    // holds for Error.
    std::optional<std::string> Output;
    std::optional<std::string> Error;
    // The whole file, earlier content included, not just the records appended.
    std::optional<std::string> Db;      // empty: no links.db afterwards
    // Standard input for the run. Being last with a default, it can be left out by rows that do
    // not read "-".
    std::string Input = {};
};

const std::vector<TCommandCase>& CommandCases()
{
    static const std::vector<TCommandCase> cases = {
        { "ConvertsPrintingLogAndSummary", { "-n", "41", "list.html" }, SampleList(2), std::nullopt, 0, LogOf(2),
            "quorvane-convert: 2 records (42 to 43) appended to links.db\n", DefaultRecords(2, 42) },
        { "QuietPrintsNoLog", { "--quiet", "--start=0", "list.html" }, SampleList(1), std::nullopt, 0, "",
            "quorvane-convert: 1 record (1) appended to links.db\n", DefaultRecords(1, 1) },
        { "StartNextGoesOnAfterLargestNumber", { "-q", "--start", "next", "list.html" }, SampleList(1),
            "7|a\r\nx|b\r\n12|c\r\n", 0, "", "quorvane-convert: 1 record (13) appended to links.db\n",
            "7|a\r\nx|b\r\n12|c\r\n" + DefaultRecords(1, 13) },
        { "StartNextWithoutDbStartsAtOne", { "-q", "-n", "next", "list.html" }, SampleList(1), std::nullopt, 0, "",
            std::nullopt, DefaultRecords(1, 1) },
        { "LineEndLf", { "-q", "-n", "0", "--line-end=lf", "--date=", "--category=", "--name=", "--email=",
                           "list.html" },
            SampleList(1), "1|unfinished", 0, "", std::nullopt,
            "1|unfinished\n1|Title 1|http://site1.example/||||About 1||||0|No|No|0|0|Yes||No\n" },
        { "LineEndOfNoKind", { "-n", "0", "--line-end", "cr", "list.html" }, SampleList(1), std::nullopt, 2, "",
            "quorvane-convert: option '--line-end' takes crlf or lf, not 'cr'\n"
            "Try 'quorvane-convert --help' for more information.\n",
            std::nullopt },
        { "DashReadsStandardInput", { "-q", "-n", "0", "-" }, "", std::nullopt, 0, "", std::nullopt,
            DefaultRecords(2, 1), SampleList(2) },
        { "DoubleDashEndsOptions", { "-q", "-n", "0", "--", "-list.html" }, "", std::nullopt, 1, "",
            "quorvane-convert: -list.html: cannot open: No such file or directory\n", std::nullopt },

        { "MalformedPairNamesItsLine", { "-n", "0", "list.html" }, Malformed, std::nullopt, 1, LogOf(1),
            "quorvane-convert: list.html:3: no \"http://\" on the anchor line\n"
            "quorvane-convert: 1 record (1) was appended to links.db before the failure\n",
            DefaultRecords(1, 1) },
        { "MissingInputLeavesNoDb", { "-n", "0", "missing.html" }, "", std::nullopt, 1, "",
            "quorvane-convert: missing.html: cannot open: No such file or directory\n", std::nullopt },
        { "InputDirectoryCannotBeOpened", { "-n", "0", "." }, "", std::nullopt, 1, "",
            "quorvane-convert: .: cannot open: Is a directory\n", std::nullopt },
        { "EmptyInputHoldsNoLink", { "-n", "0", "list.html" }, "", std::nullopt, 1, "",
            "quorvane-convert: list.html: no link in the input\n", std::nullopt },
        { "InvalidStartNumberTouchesNoFile", { "-n", "41 ", "list.html" }, SampleList(1), std::nullopt, 1, "",
            "quorvane-convert: start number \"41 \" is no integer\n", std::nullopt },
        { "DbThatIsADirectory", { "-n", "0", "--db", ".", "list.html" }, SampleList(2), std::nullopt, 1, LogOf(1),
            "quorvane-convert: .: cannot open for appending: Is a directory\n", std::nullopt },

        { "CheckReportsEveryMalformedPair", { "--check", "list.html" }, Malformed, std::nullopt, 1, "",
            "quorvane-convert: list.html:3: no \"http://\" on the anchor line\n"
            "quorvane-convert: list.html:5: no \"<b>\" on the anchor line\n"
            "quorvane-convert: list.html: 1 link, 2 malformed pairs\n",
            std::nullopt },
        { "CheckOfGoodList", { "--check", "list.html" }, SampleList(3) + "\n", std::nullopt, 0, "",
            "quorvane-convert: list.html: 3 links, 0 malformed pairs\n", std::nullopt },

        { "ConvertsBookmarkFile",
            { "-n", "6", "--line-end=lf", "--date=1-Jan-2001", "--category=Web", "--name=Kim",
                "--email=kim@example.com", "list.html" },
            BookmarkFile, std::nullopt, 0,
            "https://news.example/?a=1&b=2\nTom &amp; Jerry's caf\xC3\xA9\nCartoons, and more\n"
            "http://plain.example/\nhttp://plain.example/\n\n",
            "quorvane-convert: 2 records (7 to 8) appended to links.db\n"
            "quorvane-convert: list.html: left out: 1 link of another scheme than http and https, 1 separator\n",
            "7|Tom &amp; Jerry's caf\xC3\xA9|https://news.example/?a=1&b=2|1-Jan-2001|Web||Cartoons, and more||Kim|"
            "kim@example.com|0|No|No|0|0|Yes||No\n"
            "8|http://plain.example/|http://plain.example/|1-Jan-2001|Web||||Kim|kim@example.com|0|No|No|0|0|Yes||No\n" },
        { "CheckNamesBookmarksLeftOut", { "--check", "list.html" }, BookmarkFile, std::nullopt, 0, "",
            "quorvane-convert: list.html:11: left out: javascript: address\n"
            "quorvane-convert: list.html:13: left out: separator\n"
            "quorvane-convert: list.html: 2 links, 0 malformed pairs, left out: 1 link of another scheme than http "
            "and https, 1 separator\n",
            std::nullopt },
        { "CheckNamesTheFirstHundredLeftOut", { "--check", "list.html" }, ManyBookmarklets(), std::nullopt, 0, "",
            ManyBookmarkletsChecked(), std::nullopt },
        { "FromListReadsBookmarkFileAsList", { "-n", "0", "--from", "list", "list.html" }, BookmarkFile,
            std::nullopt, 1, "", "quorvane-convert: list.html:1: no \"http://\" on the anchor line\n", std::nullopt },
        { "FromBookmarksReadsAnyHtml", { "-q", "-n", "0", "--from=bookmarks", "--line-end=lf", "--date=", "--category=",
                                           "--name=", "--email=", "list.html" },
            "<html><body><a href=\"http://page.example/\">Page</a></body></html>", std::nullopt, 0, "", std::nullopt,
            "1|Page|http://page.example/||||||||0|No|No|0|0|Yes||No\n" },
        { "FromOfNoKind", { "-n", "0", "--from", "opml", "list.html" }, SampleList(1), std::nullopt, 2, "",
            "quorvane-convert: option '--from' takes list, bookmarks or auto, not 'opml'\n"
            "Try 'quorvane-convert --help' for more information.\n",
            std::nullopt },
        { "FolderCategoriesOnlyWithSite", { "--folder-category", "-n", "0", "list.html" }, BookmarkFile,
            std::nullopt, 2, "",
            "quorvane-convert: --skip-duplicates, --skip-invalid, --shorten, --id-file, --categories, --column, "
            "--value, --encoding, --input-encoding, --build-wait, --folder-category, --folder-spaces-as-underscores, "
            "--map-folder and --root-folder need --site\n"
            "Try 'quorvane-convert --help' for more information.\n",
            std::nullopt },
        { "RootFolderOnlyWithSite", { "--root-folder", "Weitere Lesezeichen", "-n", "0", "list.html" }, BookmarkFile,
            std::nullopt, 2, "",
            "quorvane-convert: --skip-duplicates, --skip-invalid, --shorten, --id-file, --categories, --column, "
            "--value, --encoding, --input-encoding, --build-wait, --folder-category, --folder-spaces-as-underscores, "
            "--map-folder and --root-folder need --site\n"
            "Try 'quorvane-convert --help' for more information.\n",
            std::nullopt },
        { "FolderSpacesAsUnderscoresOnlyWithSite", { "--folder-spaces-as-underscores", "-n", "0", "list.html" }, BookmarkFile,
            std::nullopt, 2, "",
            "quorvane-convert: --skip-duplicates, --skip-invalid, --shorten, --id-file, --categories, --column, "
            "--value, --encoding, --input-encoding, --build-wait, --folder-category, --folder-spaces-as-underscores, "
            "--map-folder and --root-folder need --site\n"
            "Try 'quorvane-convert --help' for more information.\n",
            std::nullopt },
        { "MapFolderWithoutCategory", { "--site", ".", "--map-folder", "Work=", "list.html" }, BookmarkFile,
            std::nullopt, 2, "",
            "quorvane-convert: option '--map-folder' takes PATH=CATEGORY, as 'Bookmarks bar/Linux=Computers/Linux', "
            "not 'Work='\n"
            "Try 'quorvane-convert --help' for more information.\n",
            std::nullopt },

        { "NoStartNumber", { "list.html" }, SampleList(1), std::nullopt, 2, "", std::nullopt, std::nullopt },
        { "NoInput", { "-n", "1" }, "", std::nullopt, 2, "", std::nullopt, std::nullopt },
        { "TwoInputs", { "-n", "1", "a", "b" }, "", std::nullopt, 2, "", std::nullopt, std::nullopt },
        { "UnknownOption", { "-n", "1", "--frobnicate", "list.html" }, SampleList(1), std::nullopt, 2, "",
            "quorvane-convert: unknown option '--frobnicate'\nTry 'quorvane-convert --help' for more information.\n",
            std::nullopt },
        { "OptionWithoutValue", { "list.html", "--start" }, SampleList(1), std::nullopt, 2, "",
            "quorvane-convert: option '--start' needs a value\nTry 'quorvane-convert --help' for more information.\n",
            std::nullopt },
        { "FlagWithValue", { "--quiet=yes", "-n", "1", "list.html" }, SampleList(1), std::nullopt, 2, "",
            std::nullopt, std::nullopt },
        { "Version", { "--version" }, "", std::nullopt, 0,
            "quorvane-convert (Quorvane) " QUORVANE_VERSION "\nbyte search: " + ProcessorSearch(), "",
            std::nullopt },
    };
    return cases;
}

TEST(ConvertCommand, RunsFromTheTerminalAsDescribed)
{
    for (const TCommandCase& row : CommandCases()) {
        // Puts the row's name into every failure message below; the EXPECT checks do not stop the
        // loop, so one run can report several rows.
        SCOPED_TRACE(row.Name);
        // Declared inside the loop so that no links.db of an earlier row can reach this one.
        TTemporaryDirectory directory;
        WriteWholeFile(directory / "list.html", row.List);
        if (row.DbBefore)
            WriteWholeFile(directory / "links.db", *row.DbBefore);
        std::vector<std::string> command { CONVERT_PROGRAM };
        command.insert(command.end(), row.Arguments.begin(), row.Arguments.end());

        // The program runs inside the temporary directory, which is why rows can use bare names
        // such as list.html and why messages carry no path.
        TProcessResult result = RunProcess(command, { directory.Path().string(), row.Input });

        // A wrong status is printed with the program's own error text, which usually tells the
        // cause.
        EXPECT_EQ(result.ExitStatus, row.ExitStatus) << result.Error;
        if (row.Output) {
            EXPECT_EQ(result.Output, *row.Output);
        }
        if (row.Error) {
            EXPECT_EQ(result.Error, *row.Error);
        }
        if (row.Db) {
            // A missing file is compared as "(none)", so the failure shows that no links.db was
            // written instead of stopping at the read.
            EXPECT_EQ(fs::exists(directory / "links.db") ? ReadWholeFile(directory / "links.db") : "(none)", *row.Db);
        } else if (row.DbBefore) {
            // With no new content expected, a links.db that was there before must come through
            // byte for byte.
            EXPECT_EQ(ReadWholeFile(directory / "links.db"), *row.DbBefore);
        } else if (row.ExitStatus != 0) {
            // A run that fails without an expected links.db must not leave even an empty one
            // behind.
            EXPECT_FALSE(fs::exists(directory / "links.db"));
        }
    }
}

// Also covers the short spellings: "-qn5" is the flag q followed by n with the value 5, and
// "-cNews|Web" has its value attached.
TEST(ConvertCommand, OptionValuesReachTheRecordAsGiven)
{
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "list.html", SampleList(1));
    TProcessResult result = RunProcess({ CONVERT_PROGRAM, "-qn5", "--date=2001\xB3\xE2", "-cNews|Web", "--name", "Kim",
                                           "--email=kim@example.com", "--db", "my.db", "list.html" },
        { directory.Path().string() });
    // Stops here on failure, since my.db may then not exist and reading it would only hide the
    // cause.
    ASSERT_EQ(result.ExitStatus, 0) << result.Error;
    // Start number 5 gives id 6. The "|" in the category becomes "~~", as a bare one would split
    // the field, and the two date bytes, which are not valid UTF-8, arrive unchanged. Without
    // --line-end the new file ends its record in CR LF.
    EXPECT_EQ(ReadWholeFile(directory / "my.db"),
        "6|Title 1|http://site1.example/|2001\xB3\xE2|News~~Web||About 1||Kim|kim@example.com|0|No|No|0|0|Yes||No\r\n");
}

// A plain run gives every web link the run's category: a link is never left
// out for its folder, nested too deep or named too long for a category.
TEST(ConvertCommand, PlainRunWritesLinksWhateverTheirFolders)
{
    TTemporaryDirectory directory;
    std::string file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int level = 0; level < 1500; ++level)
        file += "<DT><H3>F</H3>\n<DL><p>\n";
    file += "<DT><A HREF=\"http://deep.example/\">Deep</A>\n";
    for (int level = 0; level < 1500; ++level)
        file += "</DL><p>\n";
    file += "<DT><H3>" + std::string(2 << 20, 'N') + "</H3>\n<DL><p>\n<DT><A HREF=\"http://long.example/\">Long</A>\n"
            "</DL><p>\n</DL><p>\n";
    WriteWholeFile(directory / "bookmarks.html", file);

    TProcessResult result = RunProcess({ CONVERT_PROGRAM, "-q", "-n", "0", "--db", "links.db", "--date=d",
                                           "--category=Web", "--name=", "--email=", "bookmarks.html" },
        { directory.Path().string() });

    ASSERT_EQ(result.ExitStatus, 0) << result.Error;
    EXPECT_EQ(result.Error, "quorvane-convert: 2 records (1 to 2) appended to links.db\n");
    EXPECT_EQ(ReadWholeFile(directory / "links.db"),
        "1|Deep|http://deep.example/|d|Web||||||0|No|No|0|0|Yes||No\r\n"
        "2|Long|http://long.example/|d|Web||||||0|No|No|0|0|Yes||No\r\n");
}

TEST(ConvertCommand, HelpNamesEveryOption)
{
    TProcessResult result = RunProcess({ CONVERT_PROGRAM, "--help" });
    EXPECT_EQ(result.ExitStatus, 0);
    // Written by hand: an option is looked for only if it stands here, so a new one has to be
    // added. "Exit status" is no option but a part the help must also hold.
    for (const char* option : { "--start", "--date", "--category", "--name", "--email", "--db", "--check", "--quiet",
             "--help", "--version", "Exit status" }) {
        EXPECT_NE(result.Output.find(option), std::string::npos) << option;
    }
}

}
