#include "conversion/list/LinkExtraction.h"

#include "conversion/base/Conversion.h"
#include "conversion/lines/TextModeLines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::literals;

enum class TValue { Url, Title, Description };

struct TExtractionCase {
    const char* Name;
    TValue Value;
    std::string_view Line;
    // Empty: the line is malformed, for the reason Failure names.
    std::optional<std::string_view> Expected;
    bool Escaped = false; // whether the value holds "|", LF or CR
    TFailureKind Failure = TFailureKind::MissingHttpMarker;
};

const TExtractionCase ExtractionCases[] = {
    { "UrlUpToClosingBracket", TValue::Url, "<a href=http://a.example/><b>T</b></a>\n", "http://a.example/" },
    { "UrlKeepsClosingQuote", TValue::Url, "<a href=\"http://a.example/\"><b>T</b></a>", "http://a.example/\"" },
    { "UrlTakesLaterAttributes", TValue::Url, "<a href=http://a.example/ target=_blank><b>T</b>",
        "http://a.example/ target=_blank" },
    { "UrlFirstOfTwoMarkers", TValue::Url, "<a href=http://one/><b>http://two/</b>", "http://one/" },
    { "UrlWithoutStopTakesRestWithoutLineBreak", TValue::Url, "see <b>T</b> http://a.example/ here\n",
        "http://a.example/ here" },
    { "UrlHoldsTheBoldTagBeforeItsStop", TValue::Url, "<a href=http://a/?<b>T</b>>", "http://a/?<b" },
    { "UrlWithPipeIsEscaped", TValue::Url, "<a href=http://a/|b><b>T</b>", "http://a/|b", true },
    { "UrlPipeAfterItsStopIsNotItsOwn", TValue::Url, "<a href=http://a/><b>T|</b>", "http://a/" },
    { "UrlMarkerAfterAColonLikeByte", TValue::Url, "<a href=http:/http://x/><b>X</b>", "http://x/" },
    { "UrlMarkerIsCaseSensitive", TValue::Url, "<a href=HTTP://a.example/><b>T</b>", std::nullopt },
    { "UrlSecureSchemeIsNoMarker", TValue::Url, "<a href=https://a.example/><b>T</b>", std::nullopt },
    { "UrlSecureSchemeWithLaterMarker", TValue::Url, "<a href=https://a/?u=http://b/><b>T</b>", "http://b/" },
    { "UrlHiddenBehindZeroByte", TValue::Url, "<a \0href=http://a/><b>T</b>"sv, std::nullopt },
    { "UrlOnEmptyLine", TValue::Url, "", std::nullopt },
    { "UrlMissingBeforeTitleIsTheFirstFault", TValue::Url, "<a href=ftp://a/>T</a>", std::nullopt },

    { "TitleBetweenBoldTags", TValue::Title, "<a href=http://a/><b>Title</b></a>\n", "Title" },
    { "TitleKoreanBytesUnchanged", TValue::Title, "<a href=http://a/><b>\xC7\xD1\xB1\xDB</b>", "\xC7\xD1\xB1\xDB" },
    { "TitleEmpty", TValue::Title, "<a href=http://a/><b></b></a>", "" },
    { "TitleEndsAtInnerMarkup", TValue::Title, "<a href=http://a/><b>Big <i>deal</i></b>", "Big " },
    { "TitleEndsAtNoOtherMarkup", TValue::Title, "<a href=http://a/><b>a>b:c~d</b>", "a>b:c~d" },
    { "TitleFoundBeforeAddress", TValue::Title, "<b>First</b><a href=http://a/>", "First" },
    { "TitleFoundBeforeAddressEndsAtInnerMarkup", TValue::Title, "<b>Big <i>deal</i></b> http://a/>", "Big " },
    { "TitleTagInsideTheAddress", TValue::Title, "<a href=http://a/?<b>T</b>>", "T" },
    { "TitleTagInsideTheAddressWithoutItsStop", TValue::Title, "<a href=http://a/?<b>Open", "Open" },
    { "TitleFirstOfTwoBoldTags", TValue::Title, "<a href=http://a/><b>One</b><b>Two</b>", "One" },
    { "TitleWithoutStopTakesRestWithoutLineBreak", TValue::Title, "<a href=http://a/><b>Open\n", "Open" },
    { "TitleKeepsEntities", TValue::Title, "<a href=http://a/><b>Tom &amp; Jerry</b>", "Tom &amp; Jerry" },
    { "TitleWithPipeIsEscaped", TValue::Title, "<a href=http://a/><b>T|t</b>", "T|t", true },
    { "TitleBeforeAddressWithPipeIsEscaped", TValue::Title, "<b>T|t</b> http://a/>", "T|t", true },
    { "TitlePipeInTheAddressIsNotItsOwn", TValue::Title, "<a href=http://a/|><b>T</b>", "T" },
    { "TitleCapitalTagIsNoTag", TValue::Title, "<a href=http://a/><B>T</B></a>", std::nullopt, false,
        TFailureKind::MissingBoldTag },
    { "TitleTagCutShortIsNoTag", TValue::Title, "<a href=http://a/>T<b", std::nullopt, false,
        TFailureKind::MissingBoldTag },
    { "TitleZeroByteHidesTag", TValue::Title, "<a href=http://a/>\0<b>T</b>"sv, std::nullopt, false,
        TFailureKind::MissingBoldTag },
    { "TitleAddressWithoutStopHidesNoTag", TValue::Title, "<b>T</b> http://a/", "T" },

    { "DescriptionBeforeBreakTag", TValue::Description, "A fine site.<br>\n", "A fine site." },
    { "DescriptionKeepsLeadingBlanks", TValue::Description, "  indented<br>", "  indented" },
    { "DescriptionEmptyWhenLineStartsWithTag", TValue::Description, "<br>", "" },
    { "DescriptionWithoutStopTakesRestWithoutLineBreak", TValue::Description, "no tag here\n", "no tag here" },
    { "DescriptionOfBlankLineIsEmpty", TValue::Description, "\n", "" },
    { "DescriptionEndsAtZeroByte", TValue::Description, "ab\0cd<br>"sv, "ab" },
    { "DescriptionStopsAtNoOtherMarkup", TValue::Description, "a>b:http://c~d<br>", "a>b:http://c~d" },
    { "DescriptionWithPipeIsEscaped", TValue::Description, "a|b<br>", "a|b", true },
    { "DescriptionPipeAfterItsStopIsNotItsOwn", TValue::Description, "ab<br>|", "ab" },
};

// The values as the reader places them, over the visible text of a line and
// an index built over it, as for a line the reader gathered across reads.
TValuePlace PlaceOf(TValue value, const TStructuralIndex& index, std::string_view text)
{
    if (value == TValue::Description)
        return PlaceDescription(index, text);
    TAnchorPlaces places = PlaceAnchorValues(index, text);
    return value == TValue::Url ? places.Url : places.Title;
}

TEST(LinkExtraction, CutsEachValueAtItsStopByte)
{
    for (const TExtractionCase& row : ExtractionCases) {
        SCOPED_TRACE(row.Name);
        std::string_view text = VisibleText(row.Line);
        TStructuralIndex index;
        index.Build(text.data(), text.size());
        if (row.Expected) {
            TValuePlace place = PlaceOf(row.Value, index, text);
            EXPECT_EQ(place.In(text), *row.Expected);
            EXPECT_EQ(place.Escaped, row.Escaped);
            continue;
        }
        try {
            PlaceOf(row.Value, index, text);
            ADD_FAILURE() << "a malformed line gave a value";
        } catch (const ELinkConversionError& failure) {
            EXPECT_EQ(failure.Kind(), row.Failure);
        }
    }
}

// The index a reader holds covers its whole buffer: a line's values lie
// where they are in it, whatever the bytes on either side of the line.
TEST(LinkExtraction, ValuesOfALineInsideALargerBuffer)
{
    const std::string buffer = std::string(70, 'x') + "<b>|>\n<a href=http://a/><b>T</b></a>\nD|<br>\n"
        + std::string(70, '<');
    const size_t anchor = buffer.find("<a"), description = buffer.find("D|");
    std::string_view anchorText(buffer.data() + anchor, buffer.find('\n', anchor) - anchor);
    std::string_view descriptionText(buffer.data() + description, buffer.find('\n', description) - description);
    TStructuralIndex index;
    index.Build(buffer.data(), buffer.size());
    TAnchorPlaces places = PlaceAnchorValues(index, anchorText);
    EXPECT_EQ(places.Url.In(anchorText), "http://a/");
    EXPECT_FALSE(places.Url.Escaped);
    EXPECT_EQ(places.Title.In(anchorText), "T");
    TValuePlace place = PlaceDescription(index, descriptionText);
    EXPECT_EQ(place.In(descriptionText), "D|");
    EXPECT_TRUE(place.Escaped);
}

}
