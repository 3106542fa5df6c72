// The readers of a LINKS directory's own files and values: its dates, its
// categories, the encoding of its links, the links it holds, its id file's
// text.

#include "conversion/list/LinkWarnings.h"
#include "testkit/LinkRecords.h"
#include "directory/Categories.h"
#include "directory/DirectoryDate.h"
#include "directory/DirectoryLinks.h"
#include "directory/IdFile.h"
#include "directory/SiteError.h"
#include "directory/SiteFiles.h"
#include "directory/TextEncoding.h"
#include "platform/SystemFileSystem.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/MemoryStream.h"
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
        EXPECT_EQ(WarningsOfLink(row.Link, TAddressQuotes::MayBeTheAttributes), row.Expected);
    }
    // A bookmark's address ending in a quote is the address's own.
    EXPECT_TRUE(WarningsOfLink(TLinkRecord { "http://a/'", "T", "D" }, TAddressQuotes::AreTheAddresses).empty());
}

TEST(DirectoryDate, TakesRealDatesInTheDirectorysFormOnly)
{
    struct TCase {
        const char* Text;
        bool Valid;
    };
    // The rows with a sign or a space in the year still have four characters there: "9-Feb--224"
    // leaves "-224" after the second hyphen. A length check followed by a lenient number parser
    // would accept that, which is why these rows stand beside the plainly wrong lengths.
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
        { "9-Feb--224", false }, // a year of four digits, no sign
        { "1-Jan--000", false },
        { "1-Jan-+202", false },
        { "1-Jan- 202", false },
        { "+1-Jan-2026", false }, // a day of digits only
        { " 1-Jan-2026", false },
        { "1 -Jan-2026", false },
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
    EXPECT_TRUE(IsDirectoryDate(TodayAsDirectoryDate(SystemFileSystem())));
}

TEST(Categories, NamesAreTheSecondFieldAndTheNearestComeFirst)
{
    // "broken line" has no bar and yields no name, while "4|News" counts although neither a bar
    // nor a line end follows the name. Fields after the second are ignored.
    TMemorySource source("1|Computers/Internet|x\r\n2|Computers/Software|\n3|Arts|a|b\nbroken line\n4|News", 5);
    TCategories categories = TCategories::Read(source);
    EXPECT_EQ(categories.Names(),
        (std::vector<std::string> { "Computers/Internet", "Computers/Software", "Arts", "News" }));
    EXPECT_TRUE(categories.Contains("Arts"));
    // Contains compares bytes exactly, letter case included, whereas Closest below sets case
    // aside. A name can therefore be unknown and still have a nearest match that differs in case
    // alone.
    EXPECT_FALSE(categories.Contains("arts"));
    EXPECT_FALSE(categories.Contains("WebSource"));
    EXPECT_EQ(categories.Closest("computers/internet", 2),
        (std::vector<std::string> { "Computers/Internet", "Computers/Software" }));
    EXPECT_EQ(categories.Closest("New", 1), (std::vector<std::string> { "News" }));
}

TEST(Categories, NearestAreCountedByDistanceThenByPlaceInTheFile)
{
    // A path of 128 bytes, as long as names are compared.
    const std::string path = "Regional/Asia/Korea/Seoul/" + std::string(102, 'z');
    // The last two names share their first 128 bytes and differ after them, so they are equally
    // far from whatever is asked. News, Nexs and Newt lie a letter or two apart to make ties and
    // near ties.
    TMemorySource source("1|News|\n2|Nexs|\n3|Arts|\n4|Newt|\n5|NEWS/Today|\n6|Arts/Literature|\n7|" + path
            + "/Poetry|\n8|" + path + "/Prose|\n",
        3);
    TCategories categories = TCategories::Read(source);
    struct TCase {
        const char* Name;
        std::string Asked;
        size_t Count;
        std::vector<std::string> Expected;
    };
    // Counted in single-letter edits, "Newx" is 1 from News and Newt, 2 from Nexs, 4 from Arts and
    // 7 from NEWS/Today; News precedes Newt because it stands earlier in the file. From
    // "Arts/Literature" the distances are 0, then 11 for both Arts and NEWS/Today, 13 for Newt,
    // and 14 for News and Nexs. In the last row even the exact name comes second, as the cut at
    // 128 bytes leaves a tie that the file's order settles.
    const TCase cases[] = {
        { "one exact", "News", 1, { "News" } },
        { "letter case aside", "nEWS", 2, { "News", "Nexs" } },
        { "equally near in the file's order", "Newx", 5, { "News", "Newt", "Nexs", "Arts", "NEWS/Today" } },
        { "none asked", "News", 0, {} },
        { "more asked than there are", "Arts/Literature", 20,
            { "Arts/Literature", "Arts", "NEWS/Today", "Newt", "News", "Nexs", path + "/Poetry", path + "/Prose" } },
        { "a long name by its first bytes", "Arts/Literature" + std::string(10000, 'x'), 2, { "Arts/Literature", "Arts" } },
        { "a long misspelt name", "arts/literatur" + std::string(10000, '/'), 1, { "Arts/Literature" } },
        { "alike in the first 128 bytes", path + "/Prose", 2, { path + "/Poetry", path + "/Prose" } },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(categories.Closest(row.Asked, row.Count), row.Expected);
    }
}

TEST(Categories, MessagesShowControlBytesEscaped)
{
    using namespace std::string_literals;
    // The s suffix keeps the length of the literal. Without it the text would end at the NUL
    // inside the first name, and the other records would never be read.
    TMemorySource source("1|A\0B|\n2|C\rD|\n3|\x1B]0;E\x07|\n"s, 4);
    TCategories categories = TCategories::Read(source);
    // Names are kept byte for byte. Escaping belongs to ShownInMessage alone, so that lookups
    // still work on what the file holds.
    EXPECT_EQ(categories.Names(), (std::vector<std::string> { "A\0B"s, "C\rD", "\x1B]0;E\x07" }));
    struct TCase {
        std::string Text;
        std::string Shown;
    };
    // 1F is the last byte of the low range to be escaped and the space after it the first to pass.
    // A tab passes too, and so do bytes from 80 up, since escaping them would break Korean text in
    // either encoding.
    const TCase cases[] = {
        { "A\0B"s, "A\\x00B" },
        { "C\rD", "C\\x0D" "D" },
        { "\x1B]0;E\x07", "\\x1B]0;E\\x07" },
        { "\x1F\t\x20", "\\x1F\t " },
        { "\xED\x95\x9C|\xC7\xD1", "\xED\x95\x9C|\xC7\xD1" }, // Korean in UTF-8 and code page 949
        { "", "" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Shown);
        EXPECT_EQ(ShownInMessage(row.Text), row.Shown);
    }
}

TEST(TextEncoding, DetectionTellsDataValidInBothApart)
{
    // The two detectors answer differently. DetectEncodings keeps "either" and "neither" as
    // results of their own, while DetectEncoding folds them: ASCII gives no value, either gives
    // UTF-8, neither gives code page 949.
    struct TCase {
        const char* Name;
        std::string Data;
        TDetectedEncoding Detected;
        std::optional<TEncoding> Older; // DetectEncoding's answer
    };
    const std::string utf8Korean = "\xED\x95\x9C\xEA\xB5\xAD"; // "Korea" in UTF-8
    const std::string cp949Korean = "\xC7\xD1\xB1\xB9";         // and in code page 949
    // Data like this decides nothing by itself, so detection has to go on reading: a later line
    // valid in one encoding alone settles the matter, as the rows that begin with it show.
    const std::string both = "\xC2\xA1\xC3\xA1"; // two syllables in code page 949, U+00A1 U+00E1 in UTF-8
    // Each malformed row sits just past a limit. C0 AF would decode to a slash, which UTF-8
    // forbids in two bytes, yet it is a proper pair in code page 949. ED A0 80 would be U+D800, a
    // surrogate, and F4 90 80 80 would be U+110000, one past the last code point. In "a lead at
    // the line's end" the LF may not serve as a trail byte, so B0 is left without its partner.
    const TCase cases[] = {
        { "empty", "", TDetectedEncoding::Ascii, std::nullopt },
        { "ASCII only", "1|T|http://a/|\r\n2|U|\n", TDetectedEncoding::Ascii, std::nullopt },
        { "UTF-8", "1|" + utf8Korean + "|\n", TDetectedEncoding::Utf8, TEncoding::Utf8 },
        { "code page 949", "1|" + cp949Korean + "|\n", TDetectedEncoding::Cp949, TEncoding::Cp949 },
        { "valid in both", "1|" + both + "|\n2|x|\n", TDetectedEncoding::Either, TEncoding::Utf8 },
        { "both, then code page 949 only", both + "\n" + cp949Korean, TDetectedEncoding::Cp949, TEncoding::Cp949 },
        { "both, then UTF-8 only", both + "\n" + utf8Korean, TDetectedEncoding::Utf8, TEncoding::Utf8 },
        { "UTF-8, then code page 949", utf8Korean + "\n" + cp949Korean, TDetectedEncoding::Neither, TEncoding::Cp949 },
        { "a letter trails an extended lead", "\x81\x41\xC6\x52\xA1\x7A", TDetectedEncoding::Cp949, TEncoding::Cp949 },
        { "no letter trails a lead past C6", "\xC7\x41", TDetectedEncoding::Neither, TEncoding::Cp949 },
        { "the extension ends at C6 52", "\xC6\x53", TDetectedEncoding::Neither, TEncoding::Cp949 },
        { "a lead at the line's end", "\xB0\n\xA1", TDetectedEncoding::Neither, TEncoding::Cp949 },
        { "80 leads nothing", "\x80\x41", TDetectedEncoding::Neither, TEncoding::Cp949 },
        { "FF leads nothing", "\xFF\xA1", TDetectedEncoding::Neither, TEncoding::Cp949 },
        { "an overlong slash", "\xC0\xAF", TDetectedEncoding::Cp949, TEncoding::Cp949 },
        { "a surrogate", "\xED\xA0\x80", TDetectedEncoding::Neither, TEncoding::Cp949 },
        { "four bytes of UTF-8", "\xF0\x9F\x98\x80", TDetectedEncoding::Utf8, TEncoding::Utf8 },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", TDetectedEncoding::Neither, TEncoding::Cp949 },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TMemorySource source(row.Data, 3);
        EXPECT_EQ(DetectEncodings(source), row.Detected);
        // The second detector gets a source of its own, so that it does not start where the first
        // one stopped reading.
        TMemorySource again(row.Data, 3);
        EXPECT_EQ(DetectEncoding(again), row.Older);
    }
}

// Ids and addresses from the layout's columns, addresses as the directory
// reads them back: escapes decoded, the CR of a CR LF line gone, one
// trailing slash removed once.
TEST(DirectoryLinks, KnowAddressesAsTheDirectoryReadsThemBack)
{
    TDirectoryLinks links;
    // "not a record" has no bars and must not disturb the records around it. The trailing CR of
    // the first line lies outside the address field, as it does when a record has more fields.
    TMemorySource db("3|A|http://a.example/|x\r\n9|B|http://b.example|\nnot a record\n"
                     "14|P|http://p.example/a~~b|\n15|S|http://s.example//|\n16|T|http://t.example|\n",
        4);
    TMemorySource pending("12|C|http://c.example/path/|\n", 4);
    // Read adds to what is already held, so both files end up in one index, and the name passed
    // with each is what a found link reports as its File.
    links.Read(db, "links.db");
    links.Read(pending, "validate.db");
    EXPECT_EQ(links.LargestId(), 16);
    // Both ends of the range count: 12 is found as the upper bound itself. The range 4 to 8 falls
    // between the ids 3 and 9 and holds nothing.
    ASSERT_TRUE(links.IdWithin(10, 12));
    EXPECT_EQ(links.IdWithin(10, 12)->File, "validate.db");
    EXPECT_EQ(links.IdWithin(10, 12)->Id, 12);
    EXPECT_FALSE(links.IdWithin(4, 8));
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
        { "http://p.example/a|b", 14 },
        { "http://p.example/a~~b", 0 },
        { "http://s.example//", 15 },
        { "http://s.example/", 0 },
        { "http://t.example//", 0 },
        { "http://t.example/", 16 },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Url);
        std::optional<TKnownLink> found = links.Find(AddressKey(row.Url));
        // Zero can stand for "not found" because no record in the data above has that id.
        EXPECT_EQ(found ? found->Id : 0, row.Id);
    }
}

// Enough records that the table is made again as it fills: each address
// three times, twice in links.db, the later copy with the lower id, and once
// pending; the record read first is the one named, and every address is
// found, whatever the size the table was told to expect (none, the files'
// own, far less, far more).
TEST(DirectoryLinks, NameTheFirstRecordReadOfAnAddressHeldSeveralTimes)
{
    constexpr int Addresses = 3000;
    std::string db, pending;
    for (int copy = 0; copy < 2; ++copy) {
        for (int n = 0; n < Addresses; ++n)
            db += std::to_string(20001 + n - copy * 20000) + "|T|http://" + std::to_string(n) + ".example/|\n";
    }
    for (int n = 0; n < Addresses; ++n)
        pending += std::to_string(10000 + n) + "|T|http://" + std::to_string(n) + ".example/|\n";
    const struct {
        const char* Name;
        uint64_t Expected;
    } sizes[] = { { "NoSize", 0 }, { "FilesOwn", db.size() + pending.size() }, { "FarLess", db.size() / 10 },
        { "FarMore", db.size() * 10 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.Name);
        TDirectoryLinks links;
        if (size.Expected > 0)
            links.ExpectBytes(size.Expected);
        TMemorySource dbSource(db, 4096), pendingSource(pending, 4096);
        links.Read(dbSource, "links.db");
        links.Read(pendingSource, "validate.db");
        for (int n = 0; n < Addresses; ++n) {
            std::optional<TKnownLink> found = links.Find(AddressKey("http://" + std::to_string(n) + ".example/"));
            ASSERT_TRUE(found) << n;
            EXPECT_EQ(found->Id, 20001 + n) << n;
            EXPECT_EQ(found->File, "links.db");
        }
        EXPECT_FALSE(links.Find(AddressKey("http://3000.example/")));
        EXPECT_EQ(links.IdWithin(9000, 20000)->Id, 10000);
        EXPECT_EQ(links.IdWithin(9000, 20000)->File, "validate.db");
        EXPECT_EQ(links.IdWithin(1, 9000)->Id, 1);
        EXPECT_EQ(links.LargestId(), 23000);
    }
}

TEST(DirectoryLinks, TakeTheirColumnsFromTheLayout)
{
    TDirectoryLinks links({ .Id = 1, .Url = 3 });
    TMemorySource db("x|7|Title|http://a.example/|\r\n", 4);
    links.Read(db, "links.db");
    EXPECT_EQ(links.LargestId(), 7);
    EXPECT_EQ(links.Find(AddressKey("http://a.example"))->Id, 7);
}

// Whatever room the list was expected to need, at first or part-way.
TEST(ListKeys, NameTheLineWhereAKeyCameFirst)
{
    const struct {
        const char* Name;
        uint64_t AtFirst;
        uint64_t PartWay; // after 1000 keys; 0: none
    } rooms[] = { { "NoneExpected", 0, 0 }, { "AsMany", 5000, 0 }, { "FarFewer", 10, 0 },
        { "MorePartWay", 0, 100000 }, { "FewerPartWay", 5000, 100 } };
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.Name);
        TListKeys keys(room.AtFirst);
        for (int64_t line = 1; line <= 5000; ++line) {
            if (line == 1000 && room.PartWay > 0)
                keys.Expect(room.PartWay);
            EXPECT_EQ(keys.EarlierLine(AddressKey("http://" + std::to_string(line) + ".example"), line), std::nullopt);
        }
        EXPECT_EQ(keys.EarlierLine(AddressKey("http://17.example/"), 9000), 17);
        EXPECT_EQ(keys.EarlierLine(AddressKey("http://4999.example"), 9001), 4999);
        EXPECT_EQ(keys.EarlierLine(AddressKey("http://5001.example"), 9002), std::nullopt);
        EXPECT_EQ(keys.EarlierLine(AddressKey("http://5001.example"), 9003), 9002);
    }
}

TEST(IdFile, WholeTextIsOneNonNegativeNumber)
{
    // Thirty-four zeros and three digits make 37 characters, more than a 64-bit number ever needs,
    // but the value is still 123. Length alone is no reason to refuse.
    const std::string zeros37 = std::string(34, '0') + "123";
    struct TCase {
        std::string Text;
        std::optional<int64_t> Number; // empty with Refused: refused
        bool Refused = false;
    };
    // An empty text is no error but "no number yet", which is why it differs from a refused one. A
    // line end after the digits is allowed, a sign is not, even in "-0". The row with 32 line ends
    // shows that what follows them still counts, and the last has twenty digits where the largest
    // int64_t has nineteen.
    const TCase cases[] = {
        { "42", 42 },
        { "42\r\n", 42 },
        { "", std::nullopt },
        { zeros37, 123 },
        { "0", 0 },
        { "4 2", std::nullopt, true },
        { "-1", std::nullopt, true },
        { "-0", std::nullopt, true },
        { "+5", std::nullopt, true },
        { " 42", std::nullopt, true },
        { "x", std::nullopt, true },
        { "42|", std::nullopt, true },
        { std::string(32, '\n') + "x", std::nullopt, true },
        { "99999999999999999999", std::nullopt, true },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Text);
        // A refusal is an exception, not an empty result, so a caller cannot mistake a damaged
        // file for a fresh one.
        if (row.Refused) {
            EXPECT_THROW(ParseIdFileText(row.Text, "linksid.txt"), ESiteError);
        } else {
            EXPECT_EQ(ParseIdFileText(row.Text, "linksid.txt"), row.Number);
        }
    }
}

// The import plans its tables from the sizes of links.db and the list, and
// tells links.db changed by another program from its length: both file
// systems give a regular file's, and none for what is not one.
TEST(SiteFiles, LookAtAFileGivesItsLength)
{
    TTemporaryDirectory directory;
    const std::string path = directory / "links.db";
    const std::string bytes = "1|A|http://a.example/|\r\n2|B|\n";
    WriteWholeFile(path, bytes);
    TMemoryFileSystem memory;
    memory.WriteFile("links.db", bytes);
    memory.AddFolder("data");
    EXPECT_EQ(SystemFileSystem().LookAtPath(path).Size, bytes.size());
    EXPECT_EQ(memory.LookAtPath("links.db").Size, bytes.size());
    WriteWholeFile(path, "");
    memory.RewriteFile("links.db", "");
    EXPECT_EQ(SystemFileSystem().LookAtPath(path).Size, 0u);
    EXPECT_EQ(memory.LookAtPath("links.db").Size, 0u);
    EXPECT_EQ(SystemFileSystem().LookAtPath(directory.Path().string()).Size, std::nullopt);
    EXPECT_EQ(SystemFileSystem().LookAtPath(directory / "missing").Size, std::nullopt);
    EXPECT_EQ(memory.LookAtPath("data").Size, std::nullopt);
    EXPECT_EQ(memory.LookAtPath("missing").Size, std::nullopt);
}

// Which file the path names, as the system numbers it.
uint64_t InodeOf(const std::string& path)
{
    // If the system gives no identity, a value-initialised one takes its place instead of an
    // exception.
    return SystemFileSystem().LookAtPath(path).Identity.value_or(TFileIdentity {}).File;
}

// The id file on the real file system: raised in place under its lock, never
// lowered, the file itself kept (its inode, so its owner, permissions and
// links), a symbolic link still a link to it.
TEST(IdFile, IsRaisedInPlaceUnderItsLock)
{
    namespace fs = std::filesystem;
    TTemporaryDirectory directory;
    const std::string path = directory / "linksid.txt";
    {
        TIdFile created = TIdFile::Lock(SystemFileSystem(), path, path);
        EXPECT_EQ(created.Read(), std::nullopt);
        EXPECT_EQ(created.Raise(7), 7);
    }
    EXPECT_EQ(ReadWholeFile(path), "7");

    struct TCase {
        std::string Before;
        int64_t Raised;
        int64_t Holds;
        std::string After;
    };
    const TCase cases[] = {
        { "41\n", 42, 42, "42\n" },
        { "99\r\n", 1000, 1000, "1000" },
        { "0000000123", 130, 130, "0000000130" },
        { "100", 53, 100, "100" },
        { std::string(34, '0') + "123", 124, 124, std::string(34, '0') + "124" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Before);
        WriteWholeFile(path, row.Before);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const fs::perms permissions = fs::status(path).permissions();
        const uint64_t inode = InodeOf(path);
        // Windows' locks keep other readers out while it is held.
        EXPECT_EQ(TIdFile::Lock(SystemFileSystem(), path, path).Raise(row.Raised), row.Holds);
        EXPECT_EQ(ReadWholeFile(path), row.After);
        EXPECT_EQ(InodeOf(path), inode);
        EXPECT_EQ(fs::status(path).permissions(), permissions);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.Path()), fs::directory_iterator()), 1);
    EXPECT_EQ(PeekIdFile(SystemFileSystem(), directory / "missing.txt"), std::nullopt);
}

TEST(IdFile, ThroughASymbolicLinkItsTargetIsRaised)
{
    namespace fs = std::filesystem;
    TTemporaryDirectory directory;
    const std::string path = directory / "linksid.txt";
    const std::string link = directory / "link.txt";
    WriteWholeFile(path, "5");
    std::error_code failure;
    fs::create_symlink(path, link, failure);
    if (failure)
        GTEST_SKIP() << "no symbolic links here: " << failure.message();
    TIdFile(TIdFile::Lock(SystemFileSystem(), link, link)).Raise(500);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(path), "500");
}

// A file created for the lock and never written is gone again.
TEST(IdFile, CreatedAndUnwrittenLeavesNothing)
{
    TTemporaryDirectory directory;
    {
        TIdFile file = TIdFile::Lock(SystemFileSystem(), directory / "linksid.txt", directory / "links.db");
        EXPECT_EQ(file.Read(), std::nullopt);
    }
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "linksid.txt"));
}

}
