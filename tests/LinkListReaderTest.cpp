#include "conversion/list/LinkListReader.h"

#include "conversion/lines/InputSource.h"
#include "conversion/lines/TextModeLines.h"
#include "testkit/LinkRecords.h"
#include "testkit/MemoryStream.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::literals;

// A list in memory, handed out in reads of at most `pieceSize` bytes.
TSourceOpener ListOpener(std::string bytes, size_t pieceSize = SIZE_MAX)
{
    return [bytes = std::move(bytes), pieceSize] { return std::make_unique<TMemorySource>(bytes, pieceSize); };
}

// What a run's loop gets from a list: the links, then the failure if any.
struct TReadResult {
    // Flat, three entries for each link in the order address, title, description.
    std::vector<std::string> LogLines;
    std::optional<TFailureKind> Failure;
    int64_t FailureLine = 0;
};

TReadResult ReadList(std::string bytes, size_t pieceSize = SIZE_MAX)
{
    TLinkListReader reader;
    reader.Open(ListOpener(std::move(bytes), pieceSize));
    TReadResult result;
    TLinkRecord record;
    try {
        while (!reader.AtEnd()) {
            if (!ReadRecord(reader, record))
                break;
            result.LogLines.insert(result.LogLines.end(), { record.Url, record.Title, record.Description });
        }
    } catch (const ELinkConversionError& failure) {
        result.Failure = failure.Kind();
        result.FailureLine = failure.Line();
    }
    return result;
}

// Builds one link as two lines, anchor and description, with no break after the second. Cases that
// go on with more text add the break themselves.
std::string Link(std::string_view url, std::string_view title, std::string_view description, std::string_view lineBreak = "\n")
{
    return "<a href=" + std::string(url) + "><b>" + std::string(title) + "</b></a>" + std::string(lineBreak)
        + std::string(description) + "<br>";
}

struct TListCase {
    const char* Name;
    std::string Input;
    std::vector<std::string> LogLines;
    std::optional<TFailureKind> Failure = std::nullopt;
    int64_t FailureLine = 0;
};

const std::string Long300(300, 'x');
const std::string AtCap(MaxLineLength - 29, 'y');

const TListCase ListCases[] = {
    { "WellFormedListWithoutFinalBreak", SampleList(3), SampleLogLines(3) },
    { "CrLfReadLikeLf", SampleList(3, "\r\n"), SampleLogLines(3) },
    { "LoneCrDroppedFromTitle", Link("http://a/", "Ti\rtle", "D"), { "http://a/", "Title", "D" } },
    { "CrDroppedBetweenLineBreaks", Link("http://a/", "T", "D", "\r\r\n"), { "http://a/", "T", "D" } },
    { "CrAfterLastDescriptionDropped", SampleList(2, "\r\n") + "\r", SampleLogLines(2) },
    { "CrsAfterFinalLineBreakDropped", SampleList(2, "\r\n") + "\r\n\r\r", SampleLogLines(2) },
    { "CtrlZAfterLastDescriptionEndsFile", SampleList(2) + "\x1A" + "garbage\n\n", SampleLogLines(2) },
    { "CtrlZInsideEndsInputThere", SampleList(1) + "\n<a href=http://x/><b>Cut\x1A</b></a>\nD<br>",
        { "http://site1.example/", "Title 1", "About 1", "http://x/", "Cut", "" } },

    // An editor's final line break or blank lines end the input once a link was read.
    { "FinalLineBreakEndsInput", SampleList(3) + "\n", SampleLogLines(3) },
    { "FinalCrLfEndsInput", SampleList(3, "\r\n") + "\r\n", SampleLogLines(3) },
    { "TrailingBlankLinesEndInput", SampleList(2) + "\n\n \t\n   \n", SampleLogLines(2) },
    { "FinalBreakAfterDescriptionHoldingMarkersAddsNothing",
        Link("http://a/", "T", "see http://b/ and <b>x</b>") + "\n", { "http://a/", "T", "see http://b/ and " } },
    { "BlankLineBeforeMoreLinksIsMalformed", SampleList(1) + "\n\n" + SampleList(1), SampleLogLines(1),
        TFailureKind::MissingHttpMarker, 3 },
    { "EmptyInputHoldsNoLink", "", {}, TFailureKind::NoLinkInInput },
    { "BlankLinesOnlyHoldNoLink", "\n  \n\t\n", {}, TFailureKind::NoLinkInInput },

    { "SecondAnchorWithoutMarker", SampleList(1) + "\n<a href=https://b/><b>B</b></a>\nD<br>", SampleLogLines(1),
        TFailureKind::MissingHttpMarker, 3 },
    { "AnchorWithoutBoldTag", SampleList(2) + "\n<a href=http://b/>B</a>\nD<br>", SampleLogLines(2),
        TFailureKind::MissingBoldTag, 5 },
    { "Utf16HidesTheMarkerBehindZeroBytes", "\xFF\xFE<\0a\0 \0h\0r\0e\0f\0=\0h\0t\0t\0p\0:\0/\0/\0"s, {},
        TFailureKind::MissingHttpMarker, 1 },
    { "ZeroByteHidesMarkerOfLaterAnchorLine", SampleList(1) + "\n<a \0href=http://x/><b>T</b></a>\nD<br>"s,
        SampleLogLines(1), TFailureKind::MissingHttpMarker, 3 },
    { "ZeroByteEndsLaterDescription", SampleList(1) + "\n<a href=http://x/><b>T\0U</b></a>\nab\0cd<br>"s,
        { "http://site1.example/", "Title 1", "About 1", "http://x/", "T", "ab" } },
    { "Utf8ByteOrderMarkReachesNoField", "\xEF\xBB\xBF" + Link("http://a/", "T", "D"), { "http://a/", "T", "D" } },

    // The description line is missing: the read at the end leaves the anchor line current.
    { "EndsAfterAnchorLine", "<a href=http://a/><b>T</b></a>", { "http://a/", "T", "" } },
    { "EndsAfterAnchorLineBreak", "x<a href=http://a/><b>T</b></a>\n", { "http://a/", "T", "x" } },

    // Lines are read whole, far beyond the old 254 bytes, up to the cap.
    { "LongAnchorLineReadWhole", Link("http://a/" + Long300, "T", "D"), { "http://a/" + Long300, "T", "D" } },
    { "LineAtTheCapIsRead", Link("http://a/", AtCap, "D"), { "http://a/", AtCap, "D" } },
    { "AnchorLineOverTheCapIsMalformed", Link("http://a/", AtCap + Long300, "D"), {}, TFailureKind::LineTooLong, 1 },
    { "AnchorLineOneByteOverTheCapIsMalformed", Link("http://a/", AtCap + "y", "D"), {}, TFailureKind::LineTooLong, 1 },
    { "DescriptionOverTheCapIsMalformed", SampleList(1) + "\n" + Link("http://a/", "T", AtCap + Long300),
        SampleLogLines(1), TFailureKind::LineTooLong, 4 },
};

TEST(LinkListReader, ReadsEveryListAsTheRunSeesIt)
{
    for (const TListCase& row : ListCases) {
        // Reads of 1 and 7 bytes split tags and CR LF pairs between two reads, which one large
        // read would not do.
        for (size_t pieceSize : { SIZE_MAX, size_t(1), size_t(7) }) {
            SCOPED_TRACE(std::string(row.Name) + ", reads of " + std::to_string(pieceSize));
            // Lists near the cap hold about a million bytes, too many to take one at a time. They
            // are still read whole and in pieces of 7.
            if (pieceSize == 1 && row.Input.size() > 100000)
                continue;
            TReadResult result = ReadList(row.Input, pieceSize);
            EXPECT_EQ(result.LogLines, row.LogLines);
            EXPECT_EQ(result.Failure, row.Failure);
            EXPECT_EQ(result.FailureLine, row.FailureLine);
        }
    }
}

// The line layer under the reader: the end of the input is known in the
// read that takes a last line without a line break, and only in the read
// after a last line that has one.
TEST(TextModeLines, LastLineWithoutBreakSetsEndInTheReadThatReturnsIt)
{
    TTextModeLines lines;
    lines.Open(std::make_unique<TMemorySource>("one\ntwo"));
    EXPECT_FALSE(lines.AtEnd());
    ASSERT_TRUE(lines.ReadLine());
    EXPECT_EQ(lines.CurrentLine(), "one\n");
    EXPECT_FALSE(lines.AtEnd());
    ASSERT_TRUE(lines.ReadLine());
    EXPECT_EQ(lines.CurrentLine(), "two");
    EXPECT_TRUE(lines.AtEnd());
    EXPECT_FALSE(lines.ReadLine());
    EXPECT_EQ(lines.CurrentLine(), "two");
}

TEST(TextModeLines, LastLineWithBreakLeavesEndToTheNextRead)
{
    TTextModeLines lines;
    lines.Open(std::make_unique<TMemorySource>("one\n"));
    ASSERT_TRUE(lines.ReadLine());
    EXPECT_FALSE(lines.AtEnd());
    EXPECT_FALSE(lines.ReadLine());
    EXPECT_TRUE(lines.AtEnd());
    EXPECT_EQ(lines.CurrentLine(), "one\n");
}

// What a run's loop sees of that: the end right after the last link where
// its description line has no break, after one more read where it has.
TEST(LinkListReader, EndIsKnownAfterTheLastLinkOnlyWithoutAFinalBreak)
{
    for (bool finalBreak : { false, true }) {
        SCOPED_TRACE(finalBreak ? "final break" : "no final break");
        TLinkListReader reader;
        reader.Open(ListOpener(SampleList(1) + (finalBreak ? "\n" : "")));
        TLinkRecord record;
        ASSERT_TRUE(ReadRecord(reader, record));
        EXPECT_EQ(reader.AtEnd(), !finalBreak);
        EXPECT_FALSE(ReadRecord(reader, record));
        EXPECT_TRUE(reader.AtEnd());
    }
}

struct TLineCase {
    const char* Name;
    std::string Input;
    size_t PieceSize; // the size of reads that overwrite the buffer under the last line
    std::vector<std::string> Lines;
};

// The piece sizes make the last read land on the line before it. "x\none\r\n" is 7 bytes and is
// followed by 7 CR bytes; "x\none\n" is 6 bytes and is followed by Ctrl-Z and more. A current line
// that merely pointed into the buffer would be overwritten.
const TLineCase LineCases[] = {
    { "CrsAfterTheLastLineBreakAreNoLine", "x\none\r\n\r\r\r\r\r\r\r", 7, { "x\n", "one\n" } },
    { "CtrlZAfterTheLastLineBreakIsNoLine", "x\none\n\x1Agarbage", 6, { "x\n", "one\n" } },
    { "LoneCrJoinsItsNeighbours", "o\rne\r\ntw\ro", 4, { "one\n", "two" } },
};

TEST(TextModeLines, ReadThatFindsNoByteKeepsTheLineBefore)
{
    for (const TLineCase& row : LineCases) {
        for (size_t pieceSize : { SIZE_MAX, size_t(1), row.PieceSize }) {
            for (size_t bufferSize : { TTextModeLines::BufferSize, size_t(5) }) {
                SCOPED_TRACE(std::string(row.Name) + ", reads of " + std::to_string(pieceSize) + ", buffer of "
                    + std::to_string(bufferSize));
                TTextModeLines lines(bufferSize);
                lines.Open(std::make_unique<TMemorySource>(row.Input, pieceSize));
                std::vector<std::string> taken;
                while (lines.ReadLine())
                    taken.emplace_back(lines.CurrentLine());
                EXPECT_EQ(taken, row.Lines);
                EXPECT_TRUE(lines.AtEnd());
                EXPECT_EQ(lines.CurrentLine(), row.Lines.back());
            }
        }
    }
}

// The same seen through the reader: the line before stays the anchor line,
// which then serves as its own description.
TEST(LinkListReader, AnchorLineBeforeNothingButCrsIsItsOwnDescription)
{
    for (size_t pieceSize : { SIZE_MAX, size_t(1), size_t(5) }) {
        SCOPED_TRACE("reads of " + std::to_string(pieceSize));
        TLinkListReader reader(16);
        reader.Open(ListOpener("x<a href=http://a/><b>T</b>\n\r\r\r\r\r\x1A<br>", pieceSize));
        TLinkRecord record;
        ASSERT_TRUE(ReadRecord(reader, record));
        EXPECT_EQ(record.Url, "http://a/");
        EXPECT_EQ(record.Description, "x");
        EXPECT_EQ(reader.Warnings(), (std::vector<TInputWarning> { { TInputWarningKind::DescriptionLineMissing, 1 } }));
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(LinkListReader, UnopenedReaderFailsAtFirstUse)
{
    TLinkListReader reader;
    reader.Open([] { return OpenRunInput({ .InputPath = "/nonexistent/quorvane/list.html" }); });
    reader.Close();
    TLinkListReader unopened;
    unopened.Open([] { return OpenRunInput({ .InputPath = "" }); });
    try {
        unopened.AtEnd();
        FAIL();
    } catch (const ELinkConversionError& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::InputNotOpened);
    }
    TLinkRecord record;
    EXPECT_THROW(ReadRecord(unopened, record), ELinkConversionError);
    unopened.Close();
}

class TFailingSource final : public TByteSource {
public:
    size_t Read(char* buffer, size_t capacity) override
    {
        if (Served_)
            throw ELinkConversionError(TFailureKind::InputReadFailed, "Input/output error");
        Served_ = true;
        std::string_view first = "<a href=http://a/><b>T</b></a>\nD<br>\n<a href=http://b/><b>U";
        size_t count = std::min(capacity, first.size());
        std::copy_n(first.data(), count, buffer);
        return count;
    }

private:
    bool Served_ = false;
};

TEST(LinkListReader, ReadFailureIsReportedNotTakenForTheEnd)
{
    TLinkListReader reader;
    reader.Open([] { return std::make_unique<TFailingSource>(); });
    TLinkRecord record;
    ASSERT_TRUE(ReadRecord(reader, record));
    try {
        ReadRecord(reader, record);
        FAIL() << "the broken read was taken for the end of the input";
    } catch (const ELinkConversionError& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::InputReadFailed);
        EXPECT_EQ(failure.Line(), 3);
    }
}

// Bytes without end and without a line break, counted as they are taken.
class TEndlessSource final : public TByteSource {
public:
    size_t Read(char* buffer, size_t capacity) override
    {
        std::fill_n(buffer, capacity, 'x');
        BytesRead += capacity;
        return capacity;
    }
    size_t BytesRead = 0;
};

TEST(LinkListReader, EndlessLineEndsTheReadingOnceOverTheCap)
{
    TEndlessSource* source = nullptr;
    TLinkListReader reader;
    reader.Open([&source] {
        auto endless = std::make_unique<TEndlessSource>();
        source = endless.get();
        return endless;
    });
    TLinkRecord record;
    try {
        ReadRecord(reader, record);
        FAIL() << "an endless line was taken";
    } catch (const ELinkConversionError& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::LineTooLong);
        EXPECT_EQ(failure.Line(), 1);
    }
    // One buffer past the 1 MiB cap at most, and no read after.
    ASSERT_NE(source, nullptr);
    const size_t bytesRead = source->BytesRead;
    EXPECT_GT(bytesRead, 1024u * 1024u);
    EXPECT_LE(bytesRead, 1024u * 1024u + TTextModeLines::BufferSize);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(ReadRecord(reader, record));
    EXPECT_EQ(source->BytesRead, bytesRead);
}

struct TWarningCase {
    const char* Name;
    std::string Input;
    size_t PieceSize;
    std::vector<TInputWarning> Warnings;
};

TEST(LinkListReader, WarnsOfWhatTheListLikelyDidNotMean)
{
    // All one line once its CR bytes are dropped: a single link, its
    // description missing.
    const std::string oldMac = "<a href=http://a/><b>A</b></a>\rAbout a<br>\r<a href=http://b/><b>B</b></a>\rB<br>";
    const std::vector<TInputWarning> oldMacWarnings { { TInputWarningKind::LoneCarriageReturn, 3 },
        { TInputWarningKind::DescriptionLineMissing, 3 } };
    const TWarningCase cases[] = {
        { "WellFormed", SampleList(2, "\r\n") + "\r\n", SIZE_MAX, {} },
        { "CrCrLfJoinsNothing", Link("http://a/", "A", "D", "\r\r\n"), SIZE_MAX, {} },
        { "LoneCrOnlyTheFirst", SampleList(1) + "\n" + oldMac, SIZE_MAX, oldMacWarnings },
        { "LoneCrReadInPieces", SampleList(1) + "\n" + oldMac, 5, oldMacWarnings },
        // Every CR then ends a read, and the byte after it comes with the next.
        { "LoneCrReadByteByByte", SampleList(1) + "\n" + oldMac, 1, oldMacWarnings },
        { "CrLfAcrossReadsIsNoLoneCr", SampleList(2, "\r\n") + "\r\n", 1, {} },
        { "CrBeforeTheEndIsNoLoneCr", "<a href=http://a/><b>A\r", 1,
            { { TInputWarningKind::DescriptionLineMissing, 1 } } },
        { "CrBeforeCtrlZIsNoLoneCr", "<a href=http://a/><b>A\r\x1Ax", 1,
            { { TInputWarningKind::DescriptionLineMissing, 1 } } },
        { "LastAnchorLineWithBreak", SampleList(1) + "\n<a href=http://b/><b>B</b></a>\n", SIZE_MAX,
            { { TInputWarningKind::DescriptionLineMissing, 3 } } },
        { "LastAnchorLineWithoutBreak", "<a href=http://b/><b>B</b></a>", 7,
            { { TInputWarningKind::DescriptionLineMissing, 1 } } },
    };
    for (const TWarningCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TLinkListReader reader(64);
        reader.Open(ListOpener(row.Input, row.PieceSize));
        TLinkRecord record;
        try {
            while (!reader.AtEnd() && ReadRecord(reader, record)) { }
        } catch (const ELinkConversionError&) {
            // The joined lines make a malformed pair; only the warnings count here.
        }
        EXPECT_EQ(reader.Warnings(), row.Warnings);
    }
}

}
