#include "conversion/bookmarks/BookmarkDate.h"
#include "conversion/bookmarks/BookmarkFileReader.h"
#include "conversion/bookmarks/HtmlEntities.h"
#include "conversion/run/InputFormat.h"
#include "testkit/MemoryStream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Shown by GoogleTest where an expectation fails.
void PrintTo(const TLeftOutEntry& entry, std::ostream* out)
{
    *out << entry.Line << " kind " << static_cast<int>(entry.Kind) << " [" << entry.Scheme << "]";
}

namespace {

using namespace std::literals;

// A link as a reader delivers it, with the line of its "<A".
struct TSeenLink {
    int64_t Line;
    std::string Url;
    std::string Title;
    std::string Description;
    std::string Folder = {};
    std::optional<int64_t> AddedAt = std::nullopt;
    // Its outermost folder is a browser's root by the file's marks or shape.
    bool InRoot = false;

    friend bool operator==(const TSeenLink&, const TSeenLink&) = default;
};

void PrintTo(const TSeenLink& link, std::ostream* out)
{
    *out << link.Line << " [" << link.Url << "] [" << link.Title << "] [" << link.Description << "] ["
         << link.Folder << "] " << (link.AddedAt ? std::to_string(*link.AddedAt) : "no date")
         << (link.InRoot ? " in a root" : "");
}

struct TReadResult {
    std::vector<TSeenLink> Links;
    std::vector<TLeftOutEntry> LeftOut;
    int64_t LeftOutCount = 0;
    std::optional<TFailureKind> Failure;
    std::vector<TInputWarning> Warnings;
};

TReadResult ReadAll(TLinkSource& reader)
{
    TReadResult result;
    TLinkText link;
    try {
        while (!reader.AtEnd()) {
            if (!reader.ReadLink(link))
                break;
            result.Links.push_back({ reader.LinkLine(), std::string(link.Url), std::string(link.Title),
                std::string(link.Description), std::string(link.Folder), link.AddedAt, link.OutermostFolderIsRoot });
        }
    } catch (const ELinkConversionError& failure) {
        result.Failure = failure.Kind();
    }
    result.LeftOut = reader.LeftOut().First;
    result.LeftOutCount = reader.LeftOut().Count;
    result.Warnings = reader.Warnings();
    reader.Close();
    return result;
}

TReadResult ReadBookmarks(std::string bytes, size_t bufferSize = TMarkupTokens::BufferSize,
    size_t pieceSize = SIZE_MAX)
{
    TBookmarkFileReader reader(bufferSize);
    reader.Open(std::make_unique<TMemorySource>(std::move(bytes), pieceSize));
    return ReadAll(reader);
}

const std::string Header = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                           "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";

// A file of the usual header and these lines inside its list; the first of
// them is line 6.
std::string Bookmarks(std::string_view entries)
{
    return Header + std::string(entries) + "</DL><p>\n";
}

const std::string ChromeFile = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                               "<!-- This is an automatically generated file.\r\n"
                               "     It will be read and overwritten.\r\n"
                               "     DO NOT EDIT! -->\r\n"
                               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                               "<TITLE>Bookmarks</TITLE>\r\n"
                               "<H1>Bookmarks</H1>\r\n"
                               "<DL><p>\r\n"
                               "    <DT><H3 ADD_DATE=\"1690000000\" LAST_MODIFIED=\"1690000500\" "
                               "PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\r\n"
                               "    <DL><p>\r\n"
                               "        <DT><A HREF=\"https://news.example/?a=1&amp;b=2\" ADD_DATE=\"1690000100\" "
                               "ICON=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9h\">News "
                               "&amp; Weather</A>\r\n"
                               "        <DT><H3 ADD_DATE=\"1690000200\" LAST_MODIFIED=\"0\">Work</H3>\r\n"
                               "        <DL><p>\r\n"
                               "            <DT><A HREF=\"https://wiki.example/\" ADD_DATE=\"1690000300\">Wiki</A>\r\n"
                               "        </DL><p>\r\n"
                               "    </DL><p>\r\n"
                               "    <DT><A HREF=\"http://other.example/\" ADD_DATE=\"1690000400\">Other</A>\r\n"
                               "</DL><p>\r\n";

const std::string FirefoxFile
    = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<!-- This is an automatically generated file.\n"
      "     It will be read and overwritten.\n"
      "     DO NOT EDIT! -->\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\"\n"
      "      content=\"default-src 'self'; script-src 'none'; img-src data: *; object-src 'none'\"></meta>\n"
      "<TITLE>Bookmarks</TITLE>\n"
      "<H1>Bookmarks Menu</H1>\n"
      "\n"
      "<DL><p>\n"
      "    <DT><A HREF=\"place:type=6&sort=14&maxResults=10\" ADD_DATE=\"1700000000\" "
      "LAST_MODIFIED=\"1700000001\">Recent Tags</A>\n"
      "    <HR>\n"
      "    <DT><A HREF=\"https://shop.example/item?id=7&amp;ref=mail\" ADD_DATE=\"1700000100\" "
      "LAST_MODIFIED=\"1700000101\" ICON_URI=\"https://shop.example/favicon.ico\" TAGS=\"buy,later\" "
      "SHORTCUTURL=\"shop\">Shop &#8211; Item</A>\n"
      "    <DD>A thing I want,\n"
      "    maybe.\n"
      "    <DT><H3 ADD_DATE=\"1700000200\" LAST_MODIFIED=\"1700000201\" PERSONAL_TOOLBAR_FOLDER=\"true\">"
      "Bookmarks Toolbar</H3>\n"
      "    <DD>Add bookmarks to this folder to see them displayed on the Bookmarks Toolbar\n"
      "    <DL><p>\n"
      "        <DT><A HREF=\"javascript:void(location.href='https://read.example/?u='+location.href)\" "
      "ADD_DATE=\"1700000300\">Read later</A>\n"
      "        <DT><A HREF=\"https://docs.example/\" ADD_DATE=\"1700000400\">It&#39;s the docs</A>\n"
      "    </DL><p>\n"
      "    <DT><H3 ADD_DATE=\"1700000500\" LAST_MODIFIED=\"1700000501\" UNFILED_BOOKMARKS_FOLDER=\"true\">"
      "Other Bookmarks</H3>\n"
      "    <DL><p>\n"
      "        <DT><A HREF=\"https://blog.example/\" ADD_DATE=\"1700000600\">Blog</A>\n"
      "    </DL><p>\n"
      "</DL>\n";

// Internet Explorer on Korean Windows: no META, the titles in code page 949
// ("\xB4\xBA\xBD\xBA" is "news"), a space before ">".
const std::string InternetExplorerFile = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                                         "<!-- This is an automatically generated file.\r\n"
                                         "It will be read and overwritten.\r\n"
                                         "Do Not Edit! -->\r\n"
                                         "<TITLE>Bookmarks</TITLE>\r\n"
                                         "<H1>Bookmarks</H1>\r\n"
                                         "<DL><p>\r\n"
                                         "<DT><H3 FOLDED ADD_DATE=\"1262304000\">\xB4\xBA\xBD\xBA</H3>\r\n"
                                         "<DL><p>\r\n"
                                         "<DT><A HREF=\"http://news.example.kr/\" ADD_DATE=\"1262304100\" "
                                         "LAST_VISIT=\"1262304200\" LAST_MODIFIED=\"1262304100\" >"
                                         "\xB4\xBA\xBD\xBA &#9731; &#65;</A>\r\n"
                                         "</DL><p>\r\n"
                                         "<DT><A HREF=\"file:///C:/Users/kim/report.doc\" >Report</A>\r\n"
                                         "</DL><p>\r\n";

const std::string SafariFile = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                               "\t<HTML>\n"
                               "\t<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                               "\t<Title>Bookmarks</Title>\n"
                               "\t<H1>Bookmarks</H1>\n"
                               "\t<DT><H3 FOLDED>Favourites</H3>\n"
                               "\t<DL><p>\n"
                               "\t\t<DT><A HREF=\"https://apple.example/\">Apple</A>\n"
                               "\t\t<DT><A HREF=\"https://caf\xC3\xA9.example/\">Caf&eacute;</A>\n"
                               "\t</DL><p>\n"
                               "</HTML>\n";

// Other tools: lower case, unquoted or single-quoted values, and their own flags.
const std::string OtherToolFile = "<!doctype netscape-bookmark-file-1>\n"
                                  "<meta http-equiv=content-type content='text/html; charset=utf-8'>\n"
                                  "<title>Bookmarks</title>\n"
                                  "<h1>Bookmarks</h1>\n"
                                  "<dl><p>\n"
                                  "<dt><a href=https://unquoted.example/path add_date=1500000000 private=1 "
                                  "toread=1 tags=x>Unquoted</a>\n"
                                  "<dd>Kept for later\n"
                                  "<dt><a toread=0 HrEf='https://single.example/?q=a&amp;r=b'>Single</a>\n"
                                  "</dl><p>\n";

struct TReaderCase {
    const char* Name;
    std::string Input;
    std::vector<TSeenLink> Links;
    std::vector<TLeftOutEntry> LeftOut = {};
    std::optional<TFailureKind> Failure = std::nullopt;
    std::vector<TInputWarning> Warnings = {};
};

const std::string Megabyte(1024 * 1024, 'A');

const std::vector<TReaderCase>& ReaderCases()
{
    static const std::vector<TReaderCase> cases = {
        // Each browser's own form.
        { "ChromeFoldersDatesAndIcons", ChromeFile,
            { { 11, "https://news.example/?a=1&b=2", "News &amp; Weather", "", "Bookmarks bar", 1690000100, true },
                { 14, "https://wiki.example/", "Wiki", "", "Bookmarks bar/Work", 1690000300, true },
                { 17, "http://other.example/", "Other", "", "", 1690000400 } } },
        { "FirefoxDescriptionsPlacesAndBookmarklets", FirefoxFile,
            { { 14, "https://shop.example/item?id=7&ref=mail", "Shop \xE2\x80\x93 Item", "A thing I want, maybe.", "",
                  1700000100 },
                { 21, "https://docs.example/", "It's the docs", "", "Bookmarks Toolbar", 1700000400, true },
                { 25, "https://blog.example/", "Blog", "", "Other Bookmarks", 1700000600, true } },
            { { 12, TLeftOutKind::OtherScheme, "place" }, { 13, TLeftOutKind::Separator, "" },
                { 20, TLeftOutKind::OtherScheme, "javascript" } } },
        // Not UTF-8: the non-ASCII reference waits for the edge, the ASCII one reads.
        { "InternetExplorerInTheCodePage", InternetExplorerFile,
            { { 10, "http://news.example.kr/", "\xB4\xBA\xBD\xBA &#9731; A", "", "\xB4\xBA\xBD\xBA", 1262304100 } },
            { { 12, TLeftOutKind::OtherScheme, "file" } } },
        { "SafariWrapperWithoutDates", SafariFile,
            { { 8, "https://apple.example/", "Apple", "", "Favourites" },
                { 9, "https://caf\xC3\xA9.example/", "Caf\xC3\xA9", "", "Favourites" } } },
        { "LowerCaseAndUnquoted", OtherToolFile,
            { { 6, "https://unquoted.example/path", "Unquoted", "Kept for later", "", 1500000000 },
                { 8, "https://single.example/?q=a&r=b", "Single", "" } } },

        // Roots by the file's marks and shape, whatever their names.
        { "ChromeRootsInGermanBesideTheMarkedBar",
            Bookmarks("<DT><H3 ADD_DATE=\"1690000000\" LAST_MODIFIED=\"1690000500\" PERSONAL_TOOLBAR_FOLDER=\"true\">"
                      "Lesezeichenleiste</H3>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">A</A>\n</DL><p>\n"
                      "<DT><H3 ADD_DATE=\"1690000000\" LAST_MODIFIED=\"1690000500\">Weitere Lesezeichen</H3>\n"
                      "<DL><p>\n<DT><H3>Arts</H3>\n<DL><p>\n<DT><A HREF=\"http://b.example/\">B</A>\n</DL><p>\n"
                      "</DL><p>\n"),
            { { 8, "http://a.example/", "A", "", "Lesezeichenleiste", std::nullopt, true },
                { 14, "http://b.example/", "B", "", "Weitere Lesezeichen/Arts", std::nullopt, true } } },
        { "FirefoxMenuFoldersBeforeTheToolbarAreNoRoots",
            Bookmarks("<DT><H3>Mozilla Firefox</H3>\n<DL><p>\n<DT><A HREF=\"http://m.example/\">M</A>\n</DL><p>\n"
                      "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks Toolbar</H3>\n<DL><p>\n"
                      "<DT><H3>Arts</H3>\n<DL><p>\n<DT><H3>Music</H3>\n<DL><p>\n</DL><p>\n</DL><p>\n</DL><p>\n"
                      "<DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Other Bookmarks</H3>\n<DL><p>\n"
                      "<DT><A HREF=\"http://o.example/\">O</A>\n</DL><p>\n"),
            { { 8, "http://m.example/", "M", "", "Mozilla Firefox" },
                { 21, "http://o.example/", "O", "", "Other Bookmarks", std::nullopt, true } } },
        { "FoldersInsideTheBarAreNoRootsBesideIt",
            Bookmarks("<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bar</H3>\n<DL><p>\n<DT><H3>Work</H3>\n<DL><p>\n"
                      "</DL><p>\n<DT><H3>Home</H3>\n<DL><p>\n<DT><A HREF=\"http://h.example/\">H</A>\n</DL><p>\n"
                      "</DL><p>\n</DL><p>\n<DT><H3>Later</H3>\n<DL><p>\n<DT><A HREF=\"http://l.example/\">L</A>\n"),
            { { 13, "http://h.example/", "H", "", "Bar/Home", std::nullopt, true },
                { 19, "http://l.example/", "L", "", "Later" } } },
        { "SafariReadingListByItsId",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<HTML>\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n<Title>Bookmarks</Title>\n"
            "<H1>Bookmarks</H1>\n<DT><H3 FOLDED>Favourites</H3>\n<DL><p>\n<DT><A HREF=\"https://apple.example/\">Apple</A>\n"
            "</DL><p>\n<DT><H3 FOLDED id=\"com.apple.ReadingList\">Reading List</H3>\n<DL><p>\n"
            "<DT><A HREF=\"https://read.example/\">Read</A>\n<DD>A preview line\n</DL><p>\n</HTML>\n",
            { { 8, "https://apple.example/", "Apple", "", "Favourites" },
                { 12, "https://read.example/", "Read", "A preview line", "Reading List", std::nullopt, true } } },

        // Character references.
        { "ReferencesInAddressAllDecoded",
            Bookmarks("<DT><A HREF=\"http://a.example/?x=&lt;1&gt;&amp;y=&#34;&#x41;&quot;\">T</A>\n"),
            { { 6, "http://a.example/?x=<1>&y=\"A\"", "T", "" } } },
        { "QueryLikeReferenceWithoutSemicolonStays",
            Bookmarks("<DT><A HREF=\"http://a.example/?a=1&copy=2&amp\">T &copy 2</A>\n"),
            { { 6, "http://a.example/?a=1&copy=2&", "T \xC2\xA9 2", "" } } },
        { "TitleKeepsMarkupReferences",
            Bookmarks("<DT><A HREF=\"http://a.example/\">&lt;b&gt; &amp; &#60;i&#x3E; &#38; &quot;q&quot; "
                      "&apos;s&apos; &#39;x&#39; &nbsp;&eacute;&euro;&unknown; &#0; &#xD800;</A>\n"),
            { { 6, "http://a.example/",
                "&lt;b&gt; &amp; &#60;i&#x3E; &#38; \"q\" 's' 'x' \xC2\xA0\xC3\xA9\xE2\x82\xAC&unknown; &#0; &#xD800;",
                "" } } },
        { "FolderNamesAsTheBrowserShowsThem",
            Bookmarks("<DT><H3>Tools &amp; Toys &lt;3&gt;</H3>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">A</A>\n"
                      "</DL><p>\n"),
            { { 8, "http://a.example/", "A", "", "Tools & Toys <3>" } } },
        { "TitleElementHoldsTextNotLinks",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks <A HREF=\"http://title.example/\">T</A> "
            "</TITLEX></title >\n<DL><p>\n<DT><A HREF=\"http://a.example/\">A</A>\n</DL><p>\n",
            { { 4, "http://a.example/", "A", "" } } },
        { "StyleHoldsTextNotComments",
            Bookmarks("<style><!-- </style>\n<DT><A HREF=\"http://a.example/\">A</A>\n"),
            { { 7, "http://a.example/", "A", "" } } },
        { "DescriptionKeepsMarkupReferences",
            Bookmarks("<DT><A HREF=\"http://a.example/\">T</A>\n<DD>a &lt;tag&gt; &amp; &#39;quote&#39;\n"),
            { { 6, "http://a.example/", "T", "a &lt;tag&gt; &amp; 'quote'" } } },
        { "LessThanThatBeginsNoTagIsText", Bookmarks("<DT><A HREF=\"http://a.example/\">1 < 2</A>\n"),
            { { 6, "http://a.example/", "1 < 2", "" } } },

        // Comments, as an HTML5 tokenizer ends them.
        { "ShortestCommentsCloseAtOnce",
            Bookmarks("<DT><A HREF=\"http://a.example/\">A</A>\n<!--->\n<DT><A HREF=\"http://b.example/\">B</A>\n"
                      "<!-->\n<DT><A HREF=\"http://c.example/\">C</A>\n<!-- note -->\n"
                      "<DT><A HREF=\"http://d.example/\">D</A>\n"),
            { { 6, "http://a.example/", "A", "" }, { 8, "http://b.example/", "B", "" },
                { 10, "http://c.example/", "C", "" }, { 12, "http://d.example/", "D", "" } } },
        { "CommentClosedByDashDashBang",
            Bookmarks("<!-- old --!>\n<DT><A HREF=\"http://a.example/\">A</A>\n<!-- x --!-->\n"
                      "<DT><A HREF=\"http://b.example/\">B</A>\n<!-- y ---->\n"
                      "<DT><A HREF=\"http://c.example/\">C</A>\n"),
            { { 7, "http://a.example/", "A", "" }, { 9, "http://b.example/", "B", "" },
                { 11, "http://c.example/", "C", "" } } },
        { "CommentRunsPastDashesNotBeforeTheClose",
            Bookmarks("<!-- a -- > <DT><A HREF=\"http://hidden.example/\">H</A> --! > -!> -->\n"
                      "<DT><A HREF=\"http://a.example/\">A</A>\n"),
            { { 7, "http://a.example/", "A", "" } } },
        { "DeclarationWithOneDashClosesAtTheNextCloseBracket",
            Bookmarks("<!-x>\n<DT><A HREF=\"http://a.example/\">A</A>\n"), { { 7, "http://a.example/", "A", "" } } },
        { "UnclosedCommentHoldsTheRestAndIsWarnedOf",
            Bookmarks("<DT><A HREF=\"http://a.example/\">A</A>\n<!-- a note\n"
                      "<DT><A HREF=\"http://b.example/\">B</A>\n"),
            { { 6, "http://a.example/", "A", "" } }, {}, std::nullopt,
            { { TInputWarningKind::UnclosedComment, 7 } } },

        // Descriptions.
        { "DescriptionOverSeveralLinesJoinedBySpaces",
            Bookmarks("<DT><A HREF=\"http://a.example/\">T</A>\n<DD>  first  line\r\n\n   second line   \n"
                      "<DT><A HREF=\"http://b.example/\">U</A>\n"),
            { { 6, "http://a.example/", "T", "first  line second line" }, { 10, "http://b.example/", "U", "" } } },
        { "DescriptionAfterSeparatorBelongsToTheLinkBeforeIt",
            Bookmarks("<HR>\n<DT><A HREF=\"http://a.example/\">T</A>\n<DD>About a\n<HR>\n"
                      "<DT><A HREF=\"http://b.example/\">U</A>\n<DD>About b\n"),
            { { 7, "http://a.example/", "T", "About a" }, { 10, "http://b.example/", "U", "About b" } },
            { { 6, TLeftOutKind::Separator, "" }, { 9, TLeftOutKind::Separator, "" } } },
        { "DescriptionOfALinkLeftOutGoesWithIt",
            Bookmarks("<DT><A HREF=\"javascript:go()\">J</A>\n<DD>About j\n"
                      "<DT><A HREF=\"http://b.example/\">U</A>\n"),
            { { 8, "http://b.example/", "U", "" } }, { { 6, TLeftOutKind::OtherScheme, "javascript" } } },
        { "DescriptionAfterSeparatorBelongsToNoLink",
            Bookmarks("<DT><A HREF=\"http://a.example/\">T</A>\n<HR>\n<DD>Stray\n"),
            { { 6, "http://a.example/", "T", "" } }, { { 7, TLeftOutKind::Separator, "" } } },
        { "FolderDescriptionReachesNoLink",
            Bookmarks("<DT><H3>F</H3>\n<DD>About the folder\n<DL><p>\n<DT><A HREF=\"http://a.example/\">T</A>\n"
                      "</DL><p>\n"),
            { { 9, "http://a.example/", "T", "", "F" } } },
        { "TitleAndDescriptionUnclosedEndAtTheNextEntry",
            Bookmarks("<DT><A HREF=\"http://a.example/\">T\n<DT><A HREF=\"http://b.example/\">U<DD>About b</DL>"),
            { { 6, "http://a.example/", "T", "" }, { 7, "http://b.example/", "U", "About b" } } },

        // Dates.
        { "DatesInSecondsMillisecondsAndMicroseconds",
            Bookmarks("<DT><A HREF=\"http://a.example/\" ADD_DATE=\"1700000000\">S</A>\n"
                      "<DT><A HREF=\"http://b.example/\" ADD_DATE=\"1700000000123\">M</A>\n"
                      "<DT><A HREF=\"http://c.example/\" ADD_DATE=\"1700000000123456\">U</A>\n"),
            { { 6, "http://a.example/", "S", "", "", 1700000000 }, { 7, "http://b.example/", "M", "", "", 1700000000 },
                { 8, "http://c.example/", "U", "", "", 1700000000 } } },
        { "MissingOrUnreadableDatesAreNone",
            Bookmarks("<DT><A HREF=\"http://a.example/\">A</A>\n"
                      "<DT><A HREF=\"http://b.example/\" ADD_DATE=\"\">B</A>\n"
                      "<DT><A HREF=\"http://c.example/\" ADD_DATE=\"yesterday\">C</A>\n"
                      "<DT><A HREF=\"http://d.example/\" ADD_DATE=\"0\">D</A>\n"
                      "<DT><A HREF=\"http://e.example/\" ADD_DATE=\"-5\">E</A>\n"
                      "<DT><A HREF=\"http://f.example/\" ADD_DATE=\"99999999999999999999999\">F</A>\n"),
            { { 6, "http://a.example/", "A", "" }, { 7, "http://b.example/", "B", "" },
                { 8, "http://c.example/", "C", "" }, { 9, "http://d.example/", "D", "" },
                { 10, "http://e.example/", "E", "" }, { 11, "http://f.example/", "F", "" } } },

        // What is left out, and what is not.
        { "OtherSchemesLeftOutWithTheirLines",
            Bookmarks("<DT><A HREF=\"about:blank\">A</A>\n<DT><A HREF=\"data:text/html,hi\">D</A>\n"
                      "<DT><A HREF=\"chrome://settings\">C</A>\n<DT><A HREF=\"feed:http://f.example/\">F</A>\n"
                      "<DT><A HREF=\"HTTPS://UPPER.example/\">Upper</A>\n<DT><A HREF=\"relative/page.html\">R</A>\n"
                      "<DT><A>No address</A>\n<DT><A HREF=\"  \">Blank</A>\n<DT><A HREF=\"httpx://a/\">X</A>\n"),
            { { 10, "HTTPS://UPPER.example/", "Upper", "" } },
            { { 6, TLeftOutKind::OtherScheme, "about" }, { 7, TLeftOutKind::OtherScheme, "data" },
                { 8, TLeftOutKind::OtherScheme, "chrome" }, { 9, TLeftOutKind::OtherScheme, "feed" },
                { 11, TLeftOutKind::NoAddress, "" }, { 12, TLeftOutKind::NoAddress, "" },
                { 13, TLeftOutKind::NoAddress, "" }, { 14, TLeftOutKind::OtherScheme, "httpx" } } },
        { "DuplicatesAcrossFoldersBothDelivered",
            Bookmarks("<DT><H3>A</H3>\n<DL><p>\n<DT><A HREF=\"http://same.example/\">S</A>\n</DL><p>\n"
                      "<DT><H3>B</H3>\n<DL><p>\n<DT><A HREF=\"http://same.example/\">S</A>\n</DL><p>\n"),
            { { 8, "http://same.example/", "S", "", "A" }, { 12, "http://same.example/", "S", "", "B" } } },
        { "EmptyTitleTakesTheAddress",
            Bookmarks("<DT><A HREF=\"http://a.example/\"></A>\n<DT><A HREF=\"http://b.example/\">  \n </A>\n"),
            { { 6, "http://a.example/", "http://a.example/", "" }, { 7, "http://b.example/", "http://b.example/", "" } } },
        { "SpacesAroundAddressTrimmedAndLineBreaksInsideDropped",
            Bookmarks("<DT><A HREF=\"  http://a.example/lo\nng  \">T</A>\n"),
            { { 6, "http://a.example/long", "T", "" } } },
        { "NestedFoldersGiveTheirPath",
            Bookmarks("<DT><H3>Outer</H3>\n<DL><p>\n<DT><H3>Mid &amp; dle</H3>\n<DL><p>\n<DT><H3>Inner</H3>\n"
                      "<DL><p>\n<DT><A HREF=\"http://deep.example/\">D</A>\n</DL><p>\n</DL><p>\n"
                      "<DT><A HREF=\"http://outer.example/\">O</A>\n</DL><p>\n"
                      "<DT><A HREF=\"http://top.example/\">T</A>\n"),
            { { 12, "http://deep.example/", "D", "", "Outer/Mid & dle/Inner" },
                { 15, "http://outer.example/", "O", "", "Outer" }, { 17, "http://top.example/", "T", "" } } },
        { "FolderWithoutNameAddsNothingToThePath",
            Bookmarks("<DT><H3>Outer</H3>\n<DL><p>\n<DT><H3></H3>\n<DL><p>\n"
                      "<DT><A HREF=\"http://a.example/\">A</A>\n</DL><p>\n</DL><p>\n"),
            { { 10, "http://a.example/", "A", "", "Outer" } } },
        { "EmptyFolderWithoutListNamesNoLaterLink",
            Bookmarks("<DT><H3>Empty</H3>\n<DT><A HREF=\"http://a.example/\">A</A>\n"
                      "<DT><H3>Also empty</H3>\n<DL><p>\n</DL><p>\n<DT><A HREF=\"http://b.example/\">B</A>\n"),
            { { 7, "http://a.example/", "A", "" }, { 11, "http://b.example/", "B", "" } } },
        { "ListClosedTooOftenClosesNothing",
            Bookmarks("</DL></DL><DT><H3>F</H3><DL><DT><A HREF=\"http://a.example/\">A</A>\n"),
            { { 6, "http://a.example/", "A", "", "F" } } },
        { "TagSpanningLinesInAnyAttributeOrder",
            Bookmarks("<DT><A\n  ICON=\"data:x\"\n  ADD_DATE = 1600000000\n  HREF\n=\n\"http://a.example/\"\n"
                      "  HREF=\"http://second.example/\"\n>Spread</A>\n"),
            { { 6, "http://a.example/", "Spread", "", "", 1600000000 } } },
        { "CommentsAndDeclarationsSkipped",
            Bookmarks("<!-- <DT><A HREF=\"http://hidden.example/\">H</A> -->\n<?xml x?>\n<!foo>\n"
                      "<DT><A HREF=\"http://a.example/\">A</A>\n"),
            { { 9, "http://a.example/", "A", "" } } },
        { "FolderNameOverTheCapLeavesItsLinksOut",
            Bookmarks("<DT><H3>" + Megabyte + "B</H3>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">A</A>\n</DL><p>\n"
                      "<DT><A HREF=\"http://b.example/\">B</A>\n"),
            { { 10, "http://b.example/", "B", "" } }, { { 8, TLeftOutKind::FolderTooLong, "" } } },
        { "IconOfAMegabyteSkipped",
            Bookmarks("<DT><A HREF=\"http://a.example/\" ICON=\"data:image/png;base64," + Megabyte
                + "\" ADD_DATE=\"1600000000\">Big icon</A>\n"),
            { { 6, "http://a.example/", "Big icon", "", "", 1600000000 } } },
        { "AddressOverTheCapLeftOut",
            Bookmarks("<DT><A HREF=\"http://a.example/" + Megabyte + "\">Huge</A>\n"
                      "<DT><A HREF=\"http://b.example/\">B</A>\n"),
            { { 7, "http://b.example/", "B", "" } }, { { 6, TLeftOutKind::TooLong, "" } } },
        { "FileCutInsideATagEndsBeforeIt", Bookmarks("<DT><A HREF=\"http://a.example/\">A</A>\n")
                + "<DT><A HREF=\"http://b.example/",
            { { 6, "http://a.example/", "A", "" } } },
        { "UnopenedDescriptionEndsWithTheFile", Header + "<DT><A HREF=\"http://a.example/\">A</A>\n<DD>Last words",
            { { 6, "http://a.example/", "A", "Last words" } } },

        // Encodings.
        { "NoMetaAndUtf8BytesDecodeIntoUtf8",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">"
            "Caf\xC3\xA9 &#233; &#x2603;</A>\n</DL>\n",
            { { 3, "http://a.example/", "Caf\xC3\xA9 \xC3\xA9 \xE2\x98\x83", "" } } },
        { "NoMetaAndCodePageBytesKeepReferences",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">"
            "\xC7\xD1\xB1\xB9 &#233; &eacute; &#39;</A>\n</DL>\n",
            { { 3, "http://a.example/", "\xC7\xD1\xB1\xB9 &#233; &eacute; '", "" } } },
        { "CodePageByteAfterTheFirstLinkDecidesForItToo",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">&#233;</A>\n"
            "<DT><A HREF=\"http://b.example/\">\xC7\xD1 &#233;</A>\n</DL>\n",
            { { 3, "http://a.example/", "&#233;", "" }, { 4, "http://b.example/", "\xC7\xD1 &#233;", "" } } },
        { "Utf8TextWithOneStrayByteIsNoUtf8",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://a.example/\">Caf\xC3\xA9 &#233;</A>\n"
            "<DT><A HREF=\"http://b.example/\">\xFF</A>\n</DL>\n",
            { { 3, "http://a.example/", "Caf\xC3\xA9 &#233;", "" }, { 4, "http://b.example/", "\xFF", "" } } },
        { "MetaNamingCodePageKeepsReferences",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ks_c_5601-1987\">\n<DL><p>\n"
            "<DT><A HREF=\"http://a.example/?q=&#54620;\">&#54620;</A>\n</DL>\n",
            { { 4, "http://a.example/?q=&#54620;", "&#54620;", "" } } },
        { "MetaCharsetAttributeNamesUtf8",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<meta charset=\"utf-8\">\n<DL><p>\n"
            "<DT><A HREF=\"http://a.example/\">&#54620;</A>\n</DL>\n",
            { { 4, "http://a.example/", "\xED\x95\x9C", "" } } },
        { "ByteOrderMarkBeforeTheFile", "\xEF\xBB\xBF" + Bookmarks("<DT><A HREF=\"http://a.example/\">A</A>\n"),
            { { 6, "http://a.example/", "A", "" } } },

        { "FileOfNoWebLinkHoldsNoLink", Bookmarks("<DT><A HREF=\"javascript:x()\">J</A>\n<HR>\n"), {},
            { { 6, TLeftOutKind::OtherScheme, "javascript" }, { 7, TLeftOutKind::Separator, "" } },
            TFailureKind::NoLinkInInput },
        { "EmptyFileHoldsNoLink", "", {}, {}, TFailureKind::NoLinkInInput },
    };
    return cases;
}

TEST(BookmarkFileReader, ReadsEachBrowsersFileAsItsUserSeesIt)
{
    for (const TReaderCase& row : ReaderCases()) {
        // Tiny buffers and reads make every tag, value and text cross refills.
        for (auto [bufferSize, pieceSize] : { std::pair { TMarkupTokens::BufferSize, SIZE_MAX },
                 std::pair<size_t, size_t> { 16, 7 }, std::pair<size_t, size_t> { 1, 1 } }) {
            if (bufferSize == 1 && row.Input.size() > 100000)
                continue;
            SCOPED_TRACE(std::string(row.Name) + ", buffer of " + std::to_string(bufferSize));
            TReadResult result = ReadBookmarks(row.Input, bufferSize, pieceSize);
            EXPECT_EQ(result.Links, row.Links);
            EXPECT_EQ(result.LeftOut, row.LeftOut);
            EXPECT_EQ(result.LeftOutCount, static_cast<int64_t>(row.LeftOut.size()));
            EXPECT_EQ(result.Failure, row.Failure);
            EXPECT_EQ(result.Warnings, row.Warnings);
        }
    }
}

TEST(BookmarkFileReader, KeepsTheFirstHundredLeftOutAndCountsThemAll)
{
    std::string entries;
    for (int n = 0; n < 150; ++n)
        entries += "<DT><A HREF=\"javascript:f(" + std::to_string(n) + ")\">J</A>\n";
    entries += "<DT><A HREF=\"http://a.example/\">A</A>\n";
    TReadResult result = ReadBookmarks(Bookmarks(entries));
    ASSERT_EQ(result.Links.size(), 1u);
    EXPECT_EQ(result.Links[0].Line, 156);
    ASSERT_EQ(result.LeftOut.size(), 100u);
    EXPECT_EQ(result.LeftOut.front(), (TLeftOutEntry { 6, TLeftOutKind::OtherScheme, "javascript" }));
    EXPECT_EQ(result.LeftOut.back(), (TLeftOutEntry { 105, TLeftOutKind::OtherScheme, "javascript" }));
    EXPECT_EQ(result.LeftOutCount, 150);
}

TEST(BookmarkFileReader, FoldersNestedTooDeepLeaveTheirLinksOut)
{
    std::string deep;
    for (size_t n = 0; n <= TBookmarkFileReader::MaxFolderDepth; ++n)
        deep += "<DT><H3>F</H3><DL>";
    deep += "<DT><A HREF=\"http://deep.example/\">D</A>";
    for (size_t n = 0; n <= TBookmarkFileReader::MaxFolderDepth; ++n)
        deep += "</DL>";
    deep += "\n<DT><A HREF=\"http://top.example/\">T</A>\n";
    TReadResult result = ReadBookmarks(Bookmarks(deep));
    EXPECT_EQ(result.Links, (std::vector<TSeenLink> { { 7, "http://top.example/", "T", "" } }));
    EXPECT_EQ(result.LeftOut, (std::vector<TLeftOutEntry> { { 6, TLeftOutKind::TooDeep, "" } }));
}

// A run that places no link by its folder reads the links of folders too
// deep or too long to follow, without their folders.
TEST(BookmarkFileReader, FoldersUnusedLeaveNoLinkOut)
{
    std::string deep;
    for (size_t n = 0; n <= TBookmarkFileReader::MaxFolderDepth; ++n)
        deep += "<DT><H3>F</H3><DL>";
    deep += "<DT><A HREF=\"http://deep.example/\">D</A>";
    for (size_t n = 0; n <= TBookmarkFileReader::MaxFolderDepth; ++n)
        deep += "</DL>";
    deep += "\n<DT><H3>" + Megabyte + "B</H3>\n<DL><p>\n<DT><A HREF=\"http://long.example/\">L</A>\n</DL><p>\n";
    for (TInputFormat format : { TInputFormat::BookmarkFile, TInputFormat::Recognized }) {
        SCOPED_TRACE(format == TInputFormat::BookmarkFile ? "bookmark file" : "recognized");
        std::unique_ptr<TLinkSource> reader = LinkSourceMaker(format, TFolderUse::Unused)();
        reader->Open([&] { return std::unique_ptr<TByteSource>(std::make_unique<TMemorySource>(Bookmarks(deep))); });
        TReadResult result = ReadAll(*reader);
        EXPECT_EQ(result.Links, (std::vector<TSeenLink> { { 6, "http://deep.example/", "D", "" },
                                    { 9, "http://long.example/", "L", "" } }));
        EXPECT_TRUE(result.LeftOut.empty());
    }
}

TEST(BookmarkFileReader, UnopenedReaderFailsAtFirstUse)
{
    TBookmarkFileReader reader;
    reader.Open(MemorySourceOpener(std::nullopt));
    try {
        reader.AtEnd();
        FAIL() << "an unopened reader read";
    } catch (const ELinkConversionError& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::InputNotOpened);
    }
    TLinkText link;
    EXPECT_THROW(reader.ReadLink(link), ELinkConversionError);
    reader.Close();
}

// Serves the first bytes, then fails as a broken disk does.
class TFailingSource final : public TByteSource {
public:
    explicit TFailingSource(std::string first)
        : First_(std::move(first))
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        if (Served_)
            throw ELinkConversionError(TFailureKind::InputReadFailed, "Input/output error");
        Served_ = true;
        size_t count = std::min(capacity, First_.size());
        std::copy_n(First_.data(), count, buffer);
        return count;
    }

private:
    std::string First_;
    bool Served_ = false;
};

TEST(BookmarkFileReader, ReadFailureIsReportedNotTakenForTheEnd)
{
    TBookmarkFileReader reader;
    reader.Open(std::make_unique<TFailingSource>(Bookmarks("<DT><A HREF=\"http://a.example/\">A</A>\n")));
    TLinkText link;
    ASSERT_TRUE(reader.ReadLink(link));
    EXPECT_EQ(link.Url, "http://a.example/");
    try {
        reader.ReadLink(link);
        FAIL() << "the broken read was taken for the end of the input";
    } catch (const ELinkConversionError& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::InputReadFailed);
        EXPECT_EQ(failure.Line(), 8);
    }
}

struct TRecognitionCase {
    const char* Name;
    std::string FirstBytes;
    bool BookmarkFile;
};

TEST(BookmarkFileReader, RecognizesABookmarkFileByItsFirstLine)
{
    const TRecognitionCase cases[] = {
        { "AsBrowsersWriteIt", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- x -->", true },
        { "AnyLetterCase", "<!doctype netscape-bookmark-FILE-1>", true },
        { "AfterByteOrderMarkAndBlankLines", "\xEF\xBB\xBF\r\n\n  \t<!DOCTYPE  NETSCAPE-Bookmark-file-1 >", true },
        { "OrdinaryHtmlPage", "<!DOCTYPE html>\n<html><body><a href=\"http://a/\">A</a>", false },
        { "LinkList", "<a href=http://www.example.com/><b>Example</b></a>\nAbout<br>", false },
        { "OtherVersion", "<!DOCTYPE NETSCAPE-Bookmark-file-2>", false },
        { "CutShort", "<!DOCTYPE NETSCAPE-Bookmark", false },
        { "Empty", "", false },
        { "TextBefore", "x<!DOCTYPE NETSCAPE-Bookmark-file-1>", false },
        { "Utf16", "\xFF\xFE<\0!\0D\0O\0C\0"s, false },
    };
    for (const TRecognitionCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(IsBookmarkFile(row.FirstBytes), row.BookmarkFile);
    }
}

TEST(BookmarkFileReader, AutomaticSourceReadsEachFormatWithItsReader)
{
    struct TFormatCase {
        const char* Name;
        TInputFormat Format;
        std::string Input;
        std::vector<std::string> Urls;
        std::optional<TFailureKind> Failure;
        std::vector<TInputWarning> Warnings = {};
    };
    const std::string list = "<a href=http://list.example/><b>L</b></a>\nAbout<br>";
    const std::string page = "<!DOCTYPE html>\n<html><body><a href=\"http://page.example/\">P</a></body></html>\n";
    const std::string bookmarks = "\xEF\xBB\xBF\n" + Bookmarks("<DT><A HREF=\"http://mark.example/\">M</A>\n");
    const std::string noDoctype = "<HTML>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
                                  "<DT><A HREF=\"http://mark.example/\" ADD_DATE=\"1600000000\">M</A>\n</DL><p>\n";
    const std::string pocket = "<!DOCTYPE html>\n<html>\n\t<!--So long and thanks for all the fish-->\n\t<head>\n"
                               "\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
                               "\t\t<title>Pocket Export</title>\n\t</head>\n\t<body>\n\t\t<h1>Unread</h1>\n\t\t<ul>\n"
                               "\t\t\t<li><a href=\"https://read.example/\" time_added=\"1600000000\" tags=\"\">Read</a></li>\n"
                               "\t\t</ul>\n\t</body>\n</html>\n";
    const TFormatCase cases[] = {
        { "BookmarkFileRecognized", TInputFormat::Recognized, bookmarks, { "http://mark.example/" }, std::nullopt },
        { "ListRecognized", TInputFormat::Recognized, list, { "http://list.example/" }, std::nullopt },
        { "PageIsNoBookmarkFile", TInputFormat::Recognized, page, {}, TFailureKind::MissingHttpMarker },
        { "PageReadAsBookmarksWhenSaidSo", TInputFormat::BookmarkFile, page, { "http://page.example/" },
            std::nullopt },
        { "BookmarkFileReadAsListWhenSaidSo", TInputFormat::LinkList, bookmarks, {},
            TFailureKind::MissingHttpMarker },
        { "MissingInput", TInputFormat::Recognized, "", {}, TFailureKind::InputNotOpened },
        // Read as a list, where the tags say to read it as a bookmark file.
        { "BookmarkFileWithoutDoctypeAdvised", TInputFormat::Recognized, noDoctype, {},
            TFailureKind::MissingHttpMarker, { { TInputWarningKind::LooksLikeBookmarkFile, 4 } } },
        { "PocketExportAdvised", TInputFormat::Recognized, pocket, {}, TFailureKind::MissingHttpMarker,
            { { TInputWarningKind::LooksLikeBookmarkFile, 11 } } },
        { "PocketExportReadAsBookmarksWhenSaidSo", TInputFormat::BookmarkFile, pocket, { "https://read.example/" },
            std::nullopt },
    };
    for (const TFormatCase& row : cases) {
        for (size_t pieceSize : { SIZE_MAX, size_t(1) }) {
            SCOPED_TRACE(std::string(row.Name) + ", reads of " + std::to_string(pieceSize));
            std::unique_ptr<TLinkSource> source = LinkSourceMaker(row.Format)();
            bool missing = row.Failure == TFailureKind::InputNotOpened;
            source->Open([&] {
                if (missing)
                    return MemorySourceOpener(std::nullopt)();
                return std::unique_ptr<TByteSource>(std::make_unique<TMemorySource>(row.Input, pieceSize));
            });
            TReadResult result = ReadAll(*source);
            std::vector<std::string> urls;
            for (const TSeenLink& link : result.Links)
                urls.push_back(link.Url);
            EXPECT_EQ(urls, row.Urls);
            EXPECT_EQ(result.Failure, row.Failure);
            EXPECT_EQ(result.Warnings, row.Warnings);
        }
    }
}

struct TEntityCase {
    const char* Name;
    std::string Written;
    TEntityUse Use;
    TTextEncoding Encoding;
    std::string Decoded;
};

TEST(HtmlEntities, DecodesWhatTheUseAndEncodingAllow)
{
    const TEntityCase cases[] = {
        { "AmpersandInAddress", "a=1&amp;b=2", TEntityUse::Address, TTextEncoding::Utf8, "a=1&b=2" },
        { "AmpersandInText", "Tom &amp; Jerry", TEntityUse::Text, TTextEncoding::Utf8, "Tom &amp; Jerry" },
        { "ApostropheBothWays", "&#39;&#x27;&apos;", TEntityUse::Text, TTextEncoding::Utf8, "'''" },
        { "HexInAnyCase", "&#X41;&#x4a;&#x4A;", TEntityUse::Text, TTextEncoding::Utf8, "AJJ" },
        { "LeadingZeros", "&#00065;", TEntityUse::Text, TTextEncoding::Utf8, "A" },
        { "Latin1Names", "&Auml;&szlig;&yuml;&iexcl;", TEntityUse::Text, TTextEncoding::Utf8,
            "\xC3\x84\xC3\x9F\xC3\xBF\xC2\xA1" },
        { "NamesAreCaseSensitive", "&auml;&AUML;", TEntityUse::Text, TTextEncoding::Utf8, "\xC3\xA4&AUML;" },
        { "FourByteCharacter", "&#128512;", TEntityUse::Text, TTextEncoding::Utf8, "\xF0\x9F\x98\x80" },
        { "BeyondUnicodeStays", "&#1114112;&#99999999999999999999;", TEntityUse::Text, TTextEncoding::Utf8,
            "&#1114112;&#99999999999999999999;" },
        { "ControlCharactersStay", "&#10;&#13;&#127;&#x85;", TEntityUse::Address, TTextEncoding::Utf8,
            "&#10;&#13;&#127;&#x85;" },
        { "NotAReference", "& &; &#; &#x; &#12a; &&amp;", TEntityUse::Address, TTextEncoding::Utf8,
            "& &; &#; &#x; &#12a; &&" },
        // As HTML reads text: the legacy names without ";", the longest
        // first; numbers without ";"; a name unknown here stays as written.
        { "LegacyNamesWithoutSemicolonInText", "&copy 2020 &copyright &ampx &notit; &REG", TEntityUse::Text,
            TTextEncoding::Utf8, "\xC2\xA9 2020 \xC2\xA9right &ampx &notit; \xC2\xAE" },
        { "NumbersWithoutSemicolon", "&#39s &#x41x &#65", TEntityUse::Text, TTextEncoding::Utf8, "'s Ax A" },
        { "NameUnknownHereStaysWholeNotItsLegacyStart", "&notin; &copyright; &parallel;", TEntityUse::Text,
            TTextEncoding::Utf8, "&notin; &copyright; &parallel;" },
        // As HTML reads an attribute: a legacy name before "=" or a letter
        // or digit stays, as in a query string.
        { "LegacyNamesInAddress", "?a=1&copy=2&copyx&copy.&amp", TEntityUse::Address, TTextEncoding::Utf8,
            "?a=1&copy=2&copyx\xC2\xA9.&" },
        { "OtherEncodingKeepsNonAscii", "&nbsp;&#160;&euro;&#65;&amp;", TEntityUse::Address, TTextEncoding::Other,
            "&nbsp;&#160;&euro;A&" },
    };
    for (const TEntityCase& row : cases) {
        SCOPED_TRACE(row.Name);
        std::string out = "before|";
        AppendDecoded(row.Written, row.Use, row.Encoding, out);
        EXPECT_EQ(out, "before|" + row.Decoded);
    }
}

TEST(BookmarkDate, TakesSecondsMillisecondsAndMicrosecondsBySize)
{
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        { "1", 1 },
        { "9999999999", 9999999999 },
        { "10000000000", 10000000 },
        { "1700000000999", 1700000000 },
        { "9999999999999", 9999999999 },
        { "10000000000000", 10000000 },
        { "1700000000999999", 1700000000 },
        { "9999999999999999", 9999999999 },
        { "10000000000000000", std::nullopt },
        { " 1700000000 ", 1700000000 },
        { "0", std::nullopt },
        { "", std::nullopt },
        { "17e8", std::nullopt },
        { "+1700000000", std::nullopt },
    };
    for (const auto& [written, seconds] : cases) {
        SCOPED_TRACE(written);
        EXPECT_EQ(SecondsSince1970(written), seconds);
    }
}

}
