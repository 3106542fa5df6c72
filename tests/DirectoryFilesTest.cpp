// The readers of a LINKS directory's own files and values: its dates, its
// categories, the links it holds, its id file's text.

#include "directory/Categories.h"
#include "directory/DirectoryDate.h"
#include "directory/DirectoryLinks.h"
#include "directory/IdFile.h"
#include "directory/LinkWarnings.h"
#include "directory/SiteError.h"
#include "testing/MemoryStream.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkWarnings, NameEachValueThatReadsBackOtherwise)
{
    const std::string far(40, 'x'); // puts the pair in a later block of sixteen
    struct TCase {
        TLinkRecord Link;
        std::vector<std::string> Expected;
    };
    const auto readsBack = [](const char* name, const std::string& value) {
        return std::string("warning: the ") + name + " \"" + value
            + "\" reads back otherwise from the directory (its \"~~\", two backquotes or \"~|\")";
    };
    const TCase cases[] = {
        { { "http://a/", "Title", "Text" }, {} },
        { { "http://a/~", "~ title `", "a ~ | b `x`" }, {} },
        { { "http://a/", "A~~B", "Text" }, { readsBack("title", "A~~B") } },
        { { "http://a/~|", "T", far + "``" }, { readsBack("address", "http://a/~|"), readsBack("description", far + "``") } },
        { { "http://a/", far + "~", "~" + far + "~~" }, { readsBack("description", "~" + far + "~~") } },
        { { "http://a/'", "T", "D" },
            { "warning: the address \"http://a/'\" ends in a quote, which visitors would be sent to: write it without "
              "quotes" } },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Link.Title + " " + row.Link.Description);
        EXPECT_EQ(WarningsOfLink(row.Link), row.Expected);
    }
}

TEST(DirectoryDate, TakesRealDatesInTheDirectorysFormOnly)
{
    struct TCase {
        const char* Text;
        bool Valid;
    };
    const TCase cases[] = {
        { "22-Dec-2026", true },
        { "1-Jan-2000", true },
        { "31-Jan-2026", true },
        { "29-Feb-2024", true },  // a leap year
        { "29-Feb-2000", true },  // divisible by 400
        { "29-Feb-2026", false }, // a common year
        { "29-Feb-1900", false }, // divisible by 100 only
        { "31-Feb-2026", false },
        { "31-Apr-2026", false },
        { "30-Apr-2026", true },
        { "0-Jan-2026", false },
        { "01-Feb-2026", false }, // the day without a leading zero
        { "1-Feb-26", false },    // four digits of year
        { "1-feb-2026", false },  // the month as written
        { "1-FEB-2026", false },
        { "1-Febr-2026", false },
        { "1-Feb-02026", false },
        { "1-Feb-2026 ", false },
        { " 1-Feb-2026", false },
        { "2001년-02월-01일", false },
        { "", false },
        { "32-Dec-2026", false },
        { "1--2026", false },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(IsDirectoryDate(row.Text), row.Valid);
    }
}

TEST(DirectoryDate, FormatsAsTheDirectoryWrites)
{
    EXPECT_EQ(FormatDirectoryDate(2026, 12, 22), "22-Dec-2026");
    EXPECT_EQ(FormatDirectoryDate(2027, 1, 5), "5-Jan-2027");
    EXPECT_TRUE(IsDirectoryDate(TodayAsDirectoryDate()));
}

TEST(Categories, NamesAreTheSecondFieldAndTheNearestComeFirst)
{
    TMemorySource source("1|Computers/Internet|x\r\n2|Computers/Software|\n3|Arts|a|b\nbroken line\n4|News", 5);
    TCategories categories = TCategories::Read(source);
    EXPECT_EQ(categories.Names(),
        (std::vector<std::string> { "Computers/Internet", "Computers/Software", "Arts", "News" }));
    EXPECT_TRUE(categories.Contains("Arts"));
    EXPECT_FALSE(categories.Contains("arts"));
    EXPECT_FALSE(categories.Contains("WebSource"));
    EXPECT_EQ(categories.Closest("computers/internet", 2),
        (std::vector<std::string> { "Computers/Internet", "Computers/Software" }));
    EXPECT_EQ(categories.Closest("New", 1), (std::vector<std::string> { "News" }));
}

TEST(DirectoryLinks, KnowsIdsAndAddressesWithoutTheirTrailingSlash)
{
    TDirectoryLinks links;
    TMemorySource db("3|A|http://a.example/|x\r\n9|B|http://b.example|\nnot a record\n", 4);
    TMemorySource pending("12|C|http://c.example/path/|\n", 4);
    links.Read(db, "links.db");
    links.Read(pending, "validate.db");
    EXPECT_EQ(links.LargestId(), 12);
    ASSERT_NE(links.FileHoldingId(12), nullptr);
    EXPECT_EQ(*links.FileHoldingId(12), "validate.db");
    EXPECT_EQ(links.FileHoldingId(4), nullptr);
    struct TCase {
        const char* Url;
        int32_t Id; // 0: none
    };
    const TCase cases[] = {
        { "http://a.example/", 3 },
        { "http://a.example", 3 },
        { "http://b.example/", 9 },
        { "http://c.example/path", 12 },
        { "http://a.example//", 0 }, // one slash only
        { "http://A.example/", 0 },  // bytes exact
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Url);
        const TKnownLink* found = links.FindUrl(row.Url);
        EXPECT_EQ(found ? found->Id : 0, row.Id);
    }
}

TEST(IdFile, TextIsOneNumber)
{
    EXPECT_EQ(ParseIdFileText("42", "linksid.txt"), 42);
    EXPECT_EQ(ParseIdFileText("42\r\n", "linksid.txt"), 42);
    EXPECT_EQ(ParseIdFileText("", "linksid.txt"), std::nullopt);
    for (const char* text : { "4 2", "-1", "x", "42|" }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseIdFileText(text, "linksid.txt"), ESiteError);
    }
}

// The id file on the real file system: replaced whole under its lock, its
// permissions kept, no file of the replacing left behind.
TEST(IdFile, IsReplacedWholeUnderItsLock)
{
    namespace fs = std::filesystem;
    TTemporaryDirectory directory;
    const std::string path = directory / "linksid.txt";
    {
        TIdFile created = TIdFile::Lock(path);
        EXPECT_EQ(created.Read(), std::nullopt);
        created.Replace(7);
    }
    EXPECT_EQ(ReadWholeFile(path), "7");

    WriteWholeFile(path, "41\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::perms before = fs::status(path).permissions();
    TIdFile file = TIdFile::Lock(path);
    EXPECT_EQ(file.Read(), 41);
    file.Replace(42);
    EXPECT_EQ(ReadWholeFile(path), "42");
    EXPECT_EQ(PeekIdFile(path), 42);
    EXPECT_EQ(fs::status(path).permissions(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.Path()), fs::directory_iterator()), 1);
    EXPECT_EQ(PeekIdFile(directory / "missing.txt"), std::nullopt);
}

}
