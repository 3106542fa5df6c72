// A directory's links.db written out as a bookmark file and as the two-line
// list, in memory: the header browsers expect, the folders, the escapes, the
// records sorted by category through spool files, and the round trip back
// into a directory through the import.

#include "conversion/run/InputFormat.h"
#include "conversion/run/RunEvents.h"
#include "directory/BookmarkFileWriter.h"
#include "directory/DirectoryDate.h"
#include "directory/DirectoryExport.h"
#include "directory/RecordsByCategory.h"
#include "directory/SiteImport.h"
#include "directory/SiteRecordCheck.h"
#include "platform/PathInFolder.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/MemoryStream.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string Record(int id, std::string_view title, std::string_view url, std::string_view date,
    std::string_view category, std::string_view description)
{
    return std::to_string(id) + "|" + std::string(title) + "|" + std::string(url) + "|" + std::string(date) + "|"
        + std::string(category) + "||" + std::string(description) + "||Kim|kim@example.com|0|No|No|0|0|Yes||No\n";
}

std::string Exported(TMemoryFileSystem& files, TExportFormat format, TExportResult* result = nullptr)
{
    TDirectoryExport request;
    request.FileSystem = &files;
    request.LinksDb = "links.db";
    request.Format = format;
    std::string written;
    TExportResult outcome = ExportDirectory(request, [&](std::string_view bytes) { written += bytes; });
    if (result)
        *result = outcome;
    return written;
}

const std::string Header = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                           "<!-- This is an automatically generated file.\n"
                           "     It will be read and overwritten.\n"
                           "     DO NOT EDIT! -->\n"
                           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                           "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";

}

// Noon of the day in local time, whatever the zone: what a browser shows as
// the day, and what an import reads back as the same day; every date the
// directory reads, a day with a leading zero too, before 1970 and after
// 2038 and 2106, where a 32-bit count of seconds ends. The system's own
// conversion of the seconds back is the judge.
#ifdef _WIN32
constexpr bool ZoneRulesFrom1970To3000Only = true;
#else
constexpr bool ZoneRulesFrom1970To3000Only = false;
#endif

TEST(DirectoryExport, DatesAreNoonOfTheirDayInLocalTime)
{
    struct TCase {
        const char* Date;
        int Year, Month, Day;
    };
    const TCase cases[] = {
        { "15-Mar-2020", 2020, 3, 15 },
        { "01-Jan-2020", 2020, 1, 1 },
        { "09-Sep-2009", 2009, 9, 9 },
        { "1-Jan-1970", 1970, 1, 1 },
        { "31-Dec-1969", 1969, 12, 31 },
        { "1-Jan-1900", 1900, 1, 1 },
        { "31-Dec-1989", 1989, 12, 31 },
        { "29-Feb-2000", 2000, 2, 29 },
        { "31-Dec-2037", 2037, 12, 31 },
        { "19-Jan-2038", 2038, 1, 19 },
        { "1-Jan-2039", 2039, 1, 1 },
        { "6-Feb-2106", 2106, 2, 6 },
        { "8-Feb-2106", 2106, 2, 8 },
        { "31-Dec-9999", 9999, 12, 31 },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Date);
        std::optional<int64_t> noon = NoonOfDirectoryDate(row.Date);
        // Windows knows its zone's rules from 1970 to 3000 only: outside
        // them no time is written for a day there.
        if (!noon && ZoneRulesFrom1970To3000Only && (row.Year < 1970 || row.Year > 3000))
            continue;
        ASSERT_TRUE(noon);
        // The judge's time_t, 32 bits on 32-bit Windows, may not hold it.
        if (*noon > int64_t(std::numeric_limits<std::time_t>::max()))
            continue;
        std::time_t seconds = static_cast<std::time_t>(*noon);
        // The C library's own reading, one thread here.
        const std::tm* local = std::localtime(&seconds);
        ASSERT_TRUE(local);
        EXPECT_EQ(local->tm_year + 1900, row.Year);
        EXPECT_EQ(local->tm_mon + 1, row.Month);
        EXPECT_EQ(local->tm_mday, row.Day);
        EXPECT_EQ(local->tm_hour, 12);
        EXPECT_EQ(local->tm_min, 0);
        EXPECT_EQ(DirectoryDateOf(*noon), FormatDirectoryDate(row.Year, row.Month, row.Day));
    }
    for (const char* none : { "2001년-02월-01일", "31-Feb-2020", "", "00-Jan-2020", "001-Jan-2020", "1-Jan-02020",
             "1-jan-2020", "1-Jan-20" })
        EXPECT_FALSE(NoonOfDirectoryDate(none)) << none;
}

// A moment's day is its own whichever day was asked for before it: moments
// of one day one after another, then of the next, of the day before again,
// of a year the directory's form cannot hold, and of the first day again.
TEST(DirectoryDate, DayOfAMomentIsItsOwnWhateverWasAskedBefore)
{
    std::optional<int64_t> fifteenth = NoonOfDirectoryDate("15-Mar-2020");
    std::optional<int64_t> sixteenth = NoonOfDirectoryDate("16-Mar-2020");
    ASSERT_TRUE(fifteenth && sixteenth);
    // Noon, UTC, of a day of the year 10000 in every zone.
    const int64_t year10000 = DaysSince1970({ 10000, 1, 2 }) * 24 * 3600 + 12 * 3600;
    struct TCase {
        int64_t Seconds;
        const char* Date;
    };
    const TCase cases[] = {
        { *fifteenth, "15-Mar-2020" },
        { *fifteenth + 3600, "15-Mar-2020" },
        { *sixteenth - 3600, "16-Mar-2020" },
        { *sixteenth, "16-Mar-2020" },
        { *fifteenth - 3600, "15-Mar-2020" },
        { year10000, "" },
        { *fifteenth, "15-Mar-2020" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(std::to_string(row.Seconds));
        EXPECT_EQ(DirectoryDateOf(row.Seconds), row.Date);
    }
}

// Today is the day of the calendar the run is given, which moves with its
// clock: a memory's set to noon of a day, then a day later; past 2038,
// where a 32-bit count of seconds ends.
TEST(DirectoryDate, TodayIsTheDayOfTheFileSystemsCalendar)
{
    struct TCase {
        const char* Set;
        int DaysSlept;
        const char* Today;
    };
    const TCase cases[] = {
        { "29-Feb-2028", 0, "29-Feb-2028" },
        { "28-Feb-2027", 1, "1-Mar-2027" },
        { "31-Dec-2037", 1, "1-Jan-2038" },
        { "19-Jan-2038", 1, "20-Jan-2038" },
        { "1-Jan-2039", 0, "1-Jan-2039" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Set);
        TMemoryFileSystem files;
        files.CalendarAtStart = *NoonOfDirectoryDate(row.Set);
        files.Sleep(std::chrono::hours(24 * row.DaysSlept));

        EXPECT_EQ(TodayAsDirectoryDate(files), row.Today);
    }
}

// Days counted from the civil date and back, against days written out.
TEST(DirectoryDate, CountsTheDaysOfTheCalendarBothWays)
{
    struct TCase {
        TDirectoryDay Day;
        int64_t Days;
    };
    const TCase cases[] = {
        { { 1970, 1, 1 }, 0 },
        { { 1969, 12, 31 }, -1 },
        { { 2000, 3, 1 }, 11017 },
        { { 2038, 1, 19 }, 24855 },
        { { 2106, 2, 7 }, 49710 },
        { { 1900, 1, 1 }, -25567 },
        { { 9999, 12, 31 }, 2932896 },
        { { 1000, 1, 1 }, -354285 },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Days);
        EXPECT_EQ(DaysSince1970(row.Day), row.Days);
        TDirectoryDay back = DayAfter1970(row.Days);
        EXPECT_EQ(back.Year, row.Day.Year);
        EXPECT_EQ(back.Month, row.Day.Month);
        EXPECT_EQ(back.Day, row.Day.Day);
    }
}

// The categories as folders, each once, split at "/", the links of none in
// the top list; escapes decoded, text written as HTML, a quote in an address
// as %22, a date with a leading zero as the directory reads it, one it
// cannot read as none.
TEST(DirectoryExport, WritesTheCategoriesAsFoldersAndTheValuesAsHtml)
{
    TMemoryFileSystem files;
    files.WriteFile("links.db",
        Record(1, "Kernel &amp; co", "http://kernel.example/?a=1&b=2", "15-Mar-2020", "Computers/Linux", "Line``two")
            + Record(2, "A~~B <b>", "http://art.example/\"q\"", "01-Jan-2020", "Arts", "")
            + "not a record\n"
            + Record(3, "Plain", "https://top.example/", "15-Mar-2020", "", "About")
            + Record(6, "Undated", "http://undated.example/", "15-03-2020", "Arts", "")
            + Record(4, "Tools", "http://tools.example/", "15-Mar-2020", "Computers", "")
            + Record(5, "Shell", "http://shell.example/", "15-Mar-2020", "Computers/Linux", ""));
    std::string noon = std::to_string(*NoonOfDirectoryDate("15-Mar-2020"));
    std::string newYear = std::to_string(*NoonOfDirectoryDate("1-Jan-2020"));

    TExportResult result;
    std::string written = Exported(files, TExportFormat::Bookmarks, &result);

    EXPECT_EQ(written,
        Header + "    <DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Other bookmarks</H3>\n"
                 "    <DL><p>\n"
                 "        <DT><A HREF=\"https://top.example/\" ADD_DATE=\"" + noon + "\">Plain</A>\n"
            "        <DD>About\n"
            "        <DT><H3>Arts</H3>\n"
            "        <DL><p>\n"
            "            <DT><A HREF=\"http://art.example/%22q%22\" ADD_DATE=\"" + newYear + "\">A|B &lt;b&gt;</A>\n"
            "            <DT><A HREF=\"http://undated.example/\">Undated</A>\n"
            "        </DL><p>\n"
            "        <DT><H3>Computers</H3>\n"
            "        <DL><p>\n"
            "            <DT><A HREF=\"http://tools.example/\" ADD_DATE=\"" + noon + "\">Tools</A>\n"
            "            <DT><H3>Linux</H3>\n"
            "            <DL><p>\n"
            "                <DT><A HREF=\"http://kernel.example/?a=1&amp;b=2\" ADD_DATE=\"" + noon
            + "\">Kernel &amp; co</A>\n"
              "                <DD>Line two\n"
              "                <DT><A HREF=\"http://shell.example/\" ADD_DATE=\"" + noon + "\">Shell</A>\n"
              "            </DL><p>\n"
              "        </DL><p>\n"
              "    </DL><p>\n"
              "</DL><p>\n");
    EXPECT_EQ(result.LinksWritten, 6);
}

// A file of code page 949 names it as browsers and Perl read code page 949,
// not as EUC-KR, which a strict decoder refuses for 똠 (8C 63).
TEST(DirectoryExport, NamesCodePage949AsBrowsersReadIt)
{
    TMemoryFileSystem files;
    files.WriteFile("links.db", Record(1, "\xEB\x98\xA0", "http://one.example/", "", "", ""));
    TDirectoryExport request;
    request.FileSystem = &files;
    request.LinksDb = "links.db";
    request.FileEncoding = TEncoding::Cp949;
    std::string written;
    ExportDirectory(request, [&](std::string_view bytes) { written += bytes; });

    EXPECT_NE(written.find("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-949\">\n"),
        std::string::npos)
        << written;
    EXPECT_NE(written.find("<DT><A HREF=\"http://one.example/\">\x8C\x63</A>\n"), std::string::npos) << written;
}

// Text as a browser shows it on the directory's page: an "&" that begins a
// reference there, with or without its ";", stays; any other is "&amp;".
TEST(BookmarkFileWriter, TextKeepsTheReferencesABrowserReads)
{
    struct TCase {
        const char* Name;
        const char* Value;
        const char* Written;
    };
    const TCase cases[] = {
        { "a named reference", "Tools &amp; Toys", "Tools &amp; Toys" },
        { "a name taken without its semicolon", "&copy 2020", "&copy 2020" },
        { "such a name before other letters", "&copyright", "&copyright" },
        { "such a name before =", "a&lt=b", "a&lt=b" },
        { "a name never taken without it", "&hellip and", "&amp;hellip and" },
        { "no name", "AT&T & co", "AT&amp;T &amp; co" },
        { "part of a name", "&co", "&amp;co" },
        { "a decimal number", "It&#39;s", "It&#39;s" },
        { "a decimal number without its semicolon", "It&#39s", "It&#39s" },
        { "a hexadecimal number without its semicolon", "&#x27 x", "&#x27 x" },
        { "no digits", "&#; &#x; &#xg", "&amp;#; &amp;#x; &amp;#xg" },
        { "an ampersand at the end", "R&", "R&amp;" },
        { "tags and line breaks", "<b>a\r\nb</b>", "&lt;b&gt;a  b&lt;/b&gt;" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        std::string written;
        TBookmarkFileWriter writer([&](std::string_view bytes) { written += bytes; }, "UTF-8");
        writer.AddLink("http://one.example/", row.Value, row.Value, std::nullopt);
        writer.Finish();

        std::string link = std::string("        <DT><A HREF=\"http://one.example/\">") + row.Written + "</A>\n"
            + "        <DD>" + row.Written + "\n";
        EXPECT_NE(written.find(link), std::string::npos) << written;
    }
}

// The list form in links.db's order, nothing after the last description
// line; what the list cannot carry is left out and named by its id.
TEST(DirectoryExport, ListFormLeavesOutWhatTheListCannotCarry)
{
    TMemoryFileSystem files;
    files.WriteFile("links.db",
        Record(1, "One", "http://one.example/", "1-Jan-2020", "Arts", "About one")
            + Record(2, "Two", "https://two.example/", "1-Jan-2020", "Arts", "")
            + Record(3, "a<b", "http://three.example/", "1-Jan-2020", "Arts", "")
            + Record(4, "Four", "http://four.example/", "1-Jan-2020", "Arts", "x``y")
            + Record(5, "Five~~x", "http://five.example/", "1-Jan-2020", "Arts", ""));

    TExportResult result;
    std::string written = Exported(files, TExportFormat::LinkList, &result);

    EXPECT_EQ(written, "<a href=http://one.example/><b>One</b></a>\nAbout one<br>\n"
                       "<a href=http://five.example/><b>Five|x</b></a>\n<br>");
    EXPECT_EQ(result.LinksWritten, 2);
    ASSERT_EQ(result.LeftOut.Count, 3);
    EXPECT_EQ(result.LeftOut.First[0].Text,
        "id 2: left out: its address \"https://two.example/\" does not begin with http://");
    EXPECT_EQ(result.LeftOut.First[1].Text, "id 3: left out: its title \"a<b\" holds \"<\" or a line break");
    EXPECT_EQ(result.LeftOut.First[2].Text, "id 4: left out: its description holds \"<\" or a line break");
}

// Held in memory, in runs of a few lines, and in runs so small that every
// line but the last spills: the merge gives the lines by category, those of
// one category in the order they came, whichever runs they lie in, and
// leaves no spool behind. A category's lines and those of the categories
// below it come together: "/" before any other byte, empty names between
// slashes as none, so that "Arts//Music" ties with "Arts/Music".
TEST(RecordsByCategory, GivesTheLinesByCategoryPathKeepingTheOrderWithinOne)
{
    struct TCase {
        const char* Name;
        std::vector<const char*> Lines;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        { "categories of one name", { "1|b|x", "2|a|x", "3|c|x", "4|a|y", "5|b|y", "6||z", "7|a|z" },
            { "6||z", "2|a|x", "4|a|y", "7|a|z", "1|b|x", "5|b|y", "3|c|x" } },
        { "a folder beside a name that begins with its name", { "1|Arts-Crafts|", "2|Arts/Music|", "3|Arts|", "4|Arts.x|",
            "5|Arts/Music-Jazz|", "6|Arts/Music/Jazz|" },
            { "3|Arts|", "2|Arts/Music|", "6|Arts/Music/Jazz|", "5|Arts/Music-Jazz|", "1|Arts-Crafts|", "4|Arts.x|" } },
        { "empty names", { "1|Arts/Music|", "2|Arts/Jazz|", "3|Arts//Music|", "4|/Arts|", "5|Arts/|" },
            { "4|/Arts|", "5|Arts/|", "2|Arts/Jazz|", "1|Arts/Music|", "3|Arts//Music|" } },
        { "two categories by turns", { "1|b|", "2|a|", "3|b|", "4|a|", "5|b|", "6|a|", "7|b|", "8|a|", "9|a|" },
            { "2|a|", "4|a|", "6|a|", "8|a|", "9|a|", "1|b|", "3|b|", "5|b|", "7|b|" } },
        { "a category spelt two ways by turns",
            { "1|a/b|", "2|a//b|", "3|a|", "4|a/b/|", "5|a/b|", "6|/a/b|", "7|a", "8|a//b|" },
            { "3|a|", "7|a", "1|a/b|", "2|a//b|", "4|a/b/|", "5|a/b|", "6|/a/b|", "8|a//b|" } },
    };
    for (const TCase& row : cases) {
        // Every line alone, a few lines a run beside the room their
        // categories take, and all in one.
        for (size_t runBytes : { size_t(20), size_t(150), size_t(1) << 20 }) {
            SCOPED_TRACE(std::string(row.Name) + ", runs of " + std::to_string(runBytes) + " bytes");
            TMemoryFileSystem files;
            std::vector<std::string> taken;
            {
                TRecordsByCategory sorted(files, 1, runBytes);
                for (const char* line : row.Lines)
                    sorted.Add(line);
                sorted.ForEach([&](std::string_view line) { taken.emplace_back(line); });
            }
            EXPECT_EQ(taken, row.Expected);
            EXPECT_FALSE(files.FileBytes("/tmp/quorvane-stdin-1"));
        }
    }
}

// A category, one below it, and one whose name begins with its name: the
// folder Arts once, holding its link and Music.
TEST(DirectoryExport, WritesEachFolderOnce)
{
    TMemoryFileSystem files;
    files.WriteFile("links.db",
        Record(1, "Crafts", "http://crafts.example/", "", "Arts-Crafts", "")
            + Record(2, "Music", "http://music.example/", "", "Arts/Music", "")
            + Record(3, "Arts", "http://arts.example/", "", "Arts", ""));

    EXPECT_EQ(Exported(files, TExportFormat::Bookmarks),
        Header + "    <DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Other bookmarks</H3>\n"
                 "    <DL><p>\n"
                 "        <DT><H3>Arts</H3>\n"
                 "        <DL><p>\n"
                 "            <DT><A HREF=\"http://arts.example/\">Arts</A>\n"
                 "            <DT><H3>Music</H3>\n"
                 "            <DL><p>\n"
                 "                <DT><A HREF=\"http://music.example/\">Music</A>\n"
                 "            </DL><p>\n"
                 "        </DL><p>\n"
                 "        <DT><H3>Arts-Crafts</H3>\n"
                 "        <DL><p>\n"
                 "            <DT><A HREF=\"http://crafts.example/\">Crafts</A>\n"
                 "        </DL><p>\n"
                 "    </DL><p>\n"
                 "</DL><p>\n");
}

namespace {

struct TResultKept final : TSiteEvents {
    void Started() override {}
    void LinkRead(const TLinkText&) override {}
    void Succeeded(const TRunSummary&) override {}
    void Failed(const TRunSummary&) override {}
    void Waiting(const std::string&) override {}
    void Checked(const TSiteCheck&) override {}
    void Ended(const TSiteResult& result) override { Result = result; }
    TSiteResult Result;
};

// The values a record holds, without its id and its line end (an empty
// links.db takes the host's).
std::vector<std::string> ValuesOf(const std::string& db)
{
    std::vector<std::string> values;
    size_t start = 0;
    for (size_t end = db.find('\n'); end != std::string::npos; start = end + 1, end = db.find('\n', start)) {
        std::string_view line(db.data() + start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        values.emplace_back(line.substr(line.find('|')));
    }
    return values;
}

// The records of `before` exported and the file imported with its folders
// as categories into an empty directory with `categories`: the values of
// the records written, without their ids, sorted.
std::vector<std::string> ExportedAndImportedBack(
    const std::string& before, const std::string& categories, TEncoding fileEncoding = TEncoding::Utf8)
{
    TMemoryFileSystem files;
    files.WriteFile(PathInFolder("old", "links.db"), before);
    TDirectoryExport request;
    request.FileSystem = &files;
    request.LinksDb = PathInFolder("old", "links.db");
    request.FileEncoding = fileEncoding;
    std::string exported;
    ExportDirectory(request, [&](std::string_view bytes) { exported += bytes; });

    const std::string data = PathInFolder("new", "data");
    files.WriteFile(PathInFolder(data, "links.db"), "");
    files.WriteFile(PathInFolder(data, "categories.db"), categories);
    TSiteImportRequest import;
    import.FileSystem = &files;
    import.Files = FindSiteFiles(files, "new");
    files.WriteFile("bookmarks.html", exported);
    import.InputPath = "bookmarks.html";
    import.MakeLinkSource = LinkSourceMaker(TInputFormat::Recognized);
    import.Values = { "1-Jan-2026", "Other", "Kim", "kim@example.com" };
    import.Placement.FolderCategories = true;
    import.Placement.DatesAdded = true;
    TSettledImport settled(import);
    RefuseValuesTheSiteRejects(settled);
    TResultKept events;
    ImportIntoSite(settled, events);
    const TSiteResult& result = events.Result;

    EXPECT_TRUE(result.Written) << (result.Check.Problems.Empty() ? "" : result.Check.Problems.First[0].Text);
    std::vector<std::string> after = ValuesOf(files.FileBytes(PathInFolder(data, "links.db")).value_or(""));
    std::sort(after.begin(), after.end());
    return after;
}

}

// A directory exported and its file imported with its folders as
// categories into an empty directory with the same categories: the same
// addresses, titles, categories, dates and descriptions, whatever the
// categories are named, browsers' root folders' names among them.
TEST(DirectoryExport, ImportOfTheExportGivesTheSameLinksBack)
{
    struct TCase {
        const char* Name;
        std::string Categories;
        std::string Before;
        TEncoding FileEncoding = TEncoding::Utf8;
        // Where it differs from Before: an empty links.db takes the file's encoding.
        std::string After = {};
    };
    const TCase cases[] = {
        { "escapes, dates and nested folders", "1|Arts|\n2|Computers|\n3|Computers/Linux|\n4|Other|\n",
            Record(1, "Kernel &amp; co", "http://kernel.example/?a=1&b=2", "15-Mar-2020", "Computers/Linux",
                "Two words")
                + Record(2, "A~~B", "http://art.example/", "1-Jan-2010", "Arts", "")
                + Record(3, "Tools", "https://tools.example/", "29-Feb-2024", "Computers", "With ~~ a pipe") },
        { "categories named as browsers name their roots",
            "1|Favorites|\n2|Favorites/Music|\n3|\xEC\xA6\x90\xEA\xB2\xA8\xEC\xB0\xBE\xEA\xB8\xB0|\n4|Music|\n"
            "5|Favourites/Music|\n6|Other|\n",
            Record(1, "One", "http://one.example/", "15-Mar-2020", "Favorites", "")
                + Record(2, "Two", "http://two.example/", "15-Mar-2020", "Favorites/Music", "")
                + Record(3, "Three", "http://three.example/", "15-Mar-2020",
                    "\xEC\xA6\x90\xEA\xB2\xA8\xEC\xB0\xBE\xEA\xB8\xB0", "")
                + Record(4, "Four", "http://four.example/", "15-Mar-2020", "Music", "")
                + Record(5, "Five", "http://five.example/", "15-Mar-2020", "Favourites/Music", "") },
        { "code page 949's syllables beyond EUC-KR through a file of code page 949", "1|Arts|\n2|Other|\n",
            Record(1, "\xEB\x98\xA0 \xEB\xB7\x81", "http://one.example/", "15-Mar-2020", "Arts",
                "\xEB\xB7\x81"),
            TEncoding::Cp949,
            Record(1, "\x8C\x63 \x94\xEE", "http://one.example/", "15-Mar-2020", "Arts", "\x94\xEE") },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        std::vector<std::string> expected = ValuesOf(row.After.empty() ? row.Before : row.After);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ExportedAndImportedBack(row.Before, row.Categories, row.FileEncoding), expected);
    }
}

namespace {

// A directory in memory whose admin folder holds `linksDef`, exported as
// quorvane-export --site exports it: through the layout of its links.def.
std::string ExportedThroughLinksDef(const std::string& linksDef, const std::string& db, TExportFormat format)
{
    TMemoryFileSystem files;
    files.WriteFile(PathInFolder("site", "links.def"), linksDef);
    files.WriteFile(PathInFolder(PathInFolder("site", "data"), "links.db"), db);
    TSiteFiles site = FindSiteFiles(files, "site");
    TDirectoryExport request;
    request.FileSystem = &files;
    request.LinksDb = site.LinksDb;
    request.Format = format;
    request.Layout = TSiteRecordCheck(files, site, {}, {}, TEncoding::Utf8).RecordLayout();
    std::string written;
    ExportDirectory(request, [&](std::string_view bytes) { written += bytes; });
    return written;
}

std::string LinksDefFixture(const char* name)
{
    return ReadWholeFile(std::string(LINKS_DEF_FIXTURES) + "/" + name);
}

}

// The links.def every directory ships, and a keeper's, whose address is at
// 3 and category at 5 by its index variables: each record's values are
// read from the columns the directory's scripts read them from.
TEST(DirectoryExport, ExportsThroughTheLinksDefOfTheAdminFolder)
{
    struct TCase {
        const char* Name;
        const char* LinksDef;
        std::string Db;
    };
    const TCase cases[] = {
        { "the stock links.def", "links.def", Record(1, "One", "http://one.example/", "1-Jan-2020", "Arts", "About one") },
        { "a keeper's links.def", "links-edited.def",
            "1|One|Korea|http://one.example/|1-Jan-2020|Arts||About one||Kim|kim@example.com|0|No|No|0|0|Yes||No\n" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const std::string linksDef = LinksDefFixture(row.LinksDef);
        EXPECT_EQ(ExportedThroughLinksDef(linksDef, row.Db, TExportFormat::LinkList),
            "<a href=http://one.example/><b>One</b></a>\nAbout one<br>");
        std::string bookmarks = ExportedThroughLinksDef(linksDef, row.Db, TExportFormat::Bookmarks);
        EXPECT_NE(bookmarks.find("<DT><H3>Arts</H3>\n        <DL><p>\n            <DT><A HREF=\"http://one.example/\" ADD_DATE=\""
                      + std::to_string(*NoonOfDirectoryDate("1-Jan-2020")) + "\">One</A>\n"),
            std::string::npos)
            << bookmarks;
    }
}
