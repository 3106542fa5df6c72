/*
 * Feeds single lines to ExtractUrl, ExtractTitle and ExtractDescription and checks the piece each
 * one cuts out. A table pairs an extraction function with a line and the expected value, and one
 * loop runs them all after passing the line through VisibleText. A separate test checks which
 * failure kind a missing marker reports.
 */
#include "conversion/LinkExtraction.h"

#include "conversion/Conversion.h"
#include "conversion/TextModeLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace std::literals;

using TExtraction = std::function<std::string_view(std::string_view)>;

struct TExtractionCase {
    const char* Name;
    TExtraction Extract;
    // A line with a zero byte inside needs the sv suffix on its literal. Without it the length
    // would be taken up to the first zero, and the bytes behind it would never reach the test.
    std::string_view Line;
    std::optional<std::string_view> Expected; // empty: the line is malformed
};

const TExtractionCase ExtractionCases[] = {
    { "UrlUpToClosingBracket", ExtractUrl, "<a href=http://a.example/><b>T</b></a>\n", "http://a.example/" },
    { "UrlKeepsClosingQuote", ExtractUrl, "<a href=\"http://a.example/\"><b>T</b></a>", "http://a.example/\"" },
    { "UrlTakesLaterAttributes", ExtractUrl, "<a href=http://a.example/ target=_blank><b>T</b>", "http://a.example/ target=_blank" },
    { "UrlFirstOfTwoMarkers", ExtractUrl, "<a href=http://one/><b>http://two/</b>", "http://one/" },
    { "UrlWithoutStopTakesRestWithoutLineBreak", ExtractUrl, "see http://a.example/ here\n", "http://a.example/ here" },
    { "UrlMarkerIsCaseSensitive", ExtractUrl, "<a href=HTTP://a.example/><b>T</b>", std::nullopt },
    { "UrlSecureSchemeIsNoMarker", ExtractUrl, "<a href=https://a.example/><b>T</b>", std::nullopt },
    { "UrlSecureSchemeWithLaterMarker", ExtractUrl, "<a href=https://a/?u=http://b/><b>T</b>", "http://b/" },
    { "UrlHiddenBehindZeroByte", ExtractUrl, "<a \0href=http://a/><b>T</b>"sv, std::nullopt },
    { "UrlOnEmptyLine", ExtractUrl, "", std::nullopt },

    { "TitleBetweenBoldTags", ExtractTitle, "<a href=http://a/><b>Title</b></a>\n", "Title" },
    { "TitleKoreanBytesUnchanged", ExtractTitle, "<b>\xC7\xD1\xB1\xDB</b>", "\xC7\xD1\xB1\xDB" },
    { "TitleEmpty", ExtractTitle, "<a href=http://a/><b></b></a>", "" },
    { "TitleEndsAtInnerMarkup", ExtractTitle, "<b>Big <i>deal</i></b>", "Big " },
    { "TitleFoundBeforeAddress", ExtractTitle, "<b>First</b><a href=http://a/>", "First" },
    { "TitleWithoutStopTakesRestWithoutLineBreak", ExtractTitle, "<a href=http://a/><b>Open\n", "Open" },
    { "TitleKeepsEntities", ExtractTitle, "<b>Tom &amp; Jerry</b>", "Tom &amp; Jerry" },
    { "TitleCapitalTagIsNoTag", ExtractTitle, "<a href=http://a/><B>T</B></a>", std::nullopt },
    { "TitleZeroByteHidesTag", ExtractTitle, "<a href=http://a/>\0<b>T</b>"sv, std::nullopt },

    { "DescriptionBeforeBreakTag", ExtractDescription, "A fine site.<br>\n", "A fine site." },
    { "DescriptionKeepsLeadingBlanks", ExtractDescription, "  indented<br>", "  indented" },
    { "DescriptionEmptyWhenLineStartsWithTag", ExtractDescription, "<br>", "" },
    { "DescriptionWithoutStopTakesRestWithoutLineBreak", ExtractDescription, "no tag here\n", "no tag here" },
    { "DescriptionOfBlankLineIsEmpty", ExtractDescription, "\n", "" },
    { "DescriptionEndsAtZeroByte", ExtractDescription, "ab\0cd<br>"sv, "ab" },
};

// Each value as the reader takes it: from the visible text of its line.
TEST(LinkExtraction, CutsEachValueAtItsStopByte)
{
    for (const TExtractionCase& row : ExtractionCases) {
        SCOPED_TRACE(row.Name);
        // An expected empty value is still a value: "<b></b>" must give an empty title, while a
        // line without "<b>" must throw.
        if (row.Expected) {
            EXPECT_EQ(row.Extract(VisibleText(row.Line)), *row.Expected);
            continue;
        }
        EXPECT_THROW(row.Extract(VisibleText(row.Line)), ELinkConversionError);
    }
}

TEST(LinkExtraction, MissingMarkersNameTheirKind)
{
    // The kind has to be read from the exception, which EXPECT_THROW does not allow. FAIL returns
    // from the test if nothing was thrown.
    try {
        ExtractUrl("<a href=ftp://a/>");
        FAIL();
    } catch (const ELinkConversionError& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::MissingHttpMarker);
    }
    try {
        // The address marker is present here, so only the missing "<b>" can be the reason for the
        // failure.
        ExtractTitle("<a href=http://a/>T</a>");
        FAIL();
    } catch (const ELinkConversionError& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::MissingBoldTag);
    }
}

}
