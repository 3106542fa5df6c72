#include "conversion/scan/ScanKernel.h"

#include "conversion/list/LinkListCheck.h"
#include "conversion/list/LinkListReader.h"
#include "conversion/scan/StructuralIndex.h"
#include "testkit/MemoryStream.h"
#include "testkit/ReferenceLinkListReader.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::literals;

// One search over the start of a string. Bytes may go on past the range, so that a kernel that
// reads too far and reports what it saw there is noticed.
struct TSearchCase {
    const char* Name;
    std::string Bytes;
    size_t SearchedBytes; // the range searched: the first this many
    // The offset from the start; no value means that the search must return the end of the range.
    std::optional<size_t> Found;
};

// Places on both sides of the vector kernels' lanes of 16.
const TSearchCase EscapedByteCases[] = {
    { "EmptyRange", "|", 0, std::nullopt },
    { "PipeFirst", "|abc", 4, 0 },
    { "LineFeedLastOfFirstLane", "aaaaaaaaaaaaaaa\n", 16, 15 },
    { "CarriageReturnFirstOfSecondLane", "aaaaaaaaaaaaaaaa\rb", 18, 16 },
    { "FirstOfSeveral", "ab\rc|d\n", 7, 2 },
    { "InTheTailAfterTwoLanes", std::string(37, 'x') + "|", 38, 37 },
    { "NoneInThreeLanes", std::string(48, 'x'), 48, std::nullopt },
    { "ByteJustPastTheRangeUnseen", "abc|", 3, std::nullopt },
    { "ByteJustPastALaneUnseen", std::string(16, 'x') + "\n", 16, std::nullopt },
    { "TildeIsNotEscaped", "~`", 2, std::nullopt },
    // A range of 8 to 15 bytes is looked at in two halves of a lane that
    // overlap, one at each end; a longer one's last lane ends at its end.
    { "HalfLaneFirstByte", "|aaaaaaa", 8, 0 },
    { "HalfLaneLastByte", "aaaaaaaaaaaaaa\r", 15, 14 },
    { "HalfLanesWhereTheyOverlap", "aaaaaa\naaaaa", 12, 6 },
    { "HalfLanesFirstOfTwo", "aaaaaaaaa|a\n", 13, 9 },
    { "HalfLaneByteJustPastTheRangeUnseen", "aaaaaaaaaaa|", 11, std::nullopt },
    { "LastLaneOverlapsTheOneBefore", std::string(30, 'x') + "\n", 31, 30 },
    { "LastLaneByteJustPastTheRangeUnseen", std::string(30, 'x') + "|", 30, std::nullopt },
    { "SevenBytesOneByOne", "aaaaa\na", 7, 5 },
    // The same about the lanes of 32 of a wide kernel.
    { "SecondNarrowLaneOnly", std::string(23, 'a') + "\n", 24, 23 },
    { "LastOfFirstWideLane", std::string(31, 'x') + "|" + std::string(10, 'x'), 42, 31 },
    { "FirstOfSecondWideLane", std::string(32, 'x') + "\r" + std::string(8, 'x'), 41, 32 },
    { "InTheLastWideLaneOnly", std::string(70, 'x') + "\n", 71, 70 },
    { "NoneInFourWideLanes", std::string(128, 'x'), 128, std::nullopt },
    { "WideLaneByteJustPastTheRangeUnseen", std::string(32, 'x') + "|", 32, std::nullopt },
};

// Uses the same boundaries with the other pair of bytes. In "BackquoteInSecondLane" the backquote
// at 20 has a tilde right after it at 21, so the lower place has to win whichever of the two bytes
// it holds.
const TSearchCase TildeOrBackquoteCases[] = {
    { "EmptyRange", "~", 0, std::nullopt },
    { "Tilde", "ab~", 3, 2 },
    { "BackquoteInSecondLane", std::string(20, 'a') + "`~", 22, 20 },
    { "PipeIsNeither", "|\r\n", 3, std::nullopt },
    { "ByteJustPastTheRangeUnseen", std::string(31, 'a') + "~", 31, std::nullopt },
    { "HalfLanesSecondHalf", "aaaaaaaaaaa`", 12, 11 },
    { "HalfLaneByteJustPastTheRangeUnseen", "aaaaaaaaa~", 9, std::nullopt },
    { "InTheLastLaneOnly", std::string(40, 'a') + "~a", 42, 40 },
};

// Takes a plain function pointer, so a kernel's own entry and the free function that uses the
// active kernel go through the same check.
void ExpectSearch(const TSearchCase& row, const char* (*find)(const char*, const char*))
{
    SCOPED_TRACE(row.Name);
    const char* from = row.Bytes.data();
    const char* end = from + row.SearchedBytes;
    // A search without a result returns the end and not null, which lets callers use the result as
    // the limit of a range.
    const char* expected = row.Found ? from + *row.Found : end;
    // Compared as offsets: a failure then prints two numbers, where the test library would print
    // char pointers as strings and read on to a zero byte.
    EXPECT_EQ(find(from, end) - from, expected - from);
}

TEST(ScanKernel, EveryKernelFindsTheFirstEscapedByte)
{
    TEachKernel each;
    for (const TScanKernel* kernel : each.Kernels()) {
        SCOPED_TRACE(std::string(kernel->Name));
        for (const TSearchCase& row : EscapedByteCases)
            ExpectSearch(row, kernel->FindEscapedByte);
        // The second round goes through the free function, which shows that choosing a kernel
        // really changes what callers get, or at least keeps the answers right.
        UseScanKernel(*kernel);
        for (const TSearchCase& row : EscapedByteCases)
            ExpectSearch(row, FindEscapedByte);
    }
}

TEST(ScanKernel, EveryKernelFindsTheFirstTildeOrBackquote)
{
    TEachKernel each;
    for (const TScanKernel* kernel : each.Kernels()) {
        SCOPED_TRACE(std::string(kernel->Name));
        for (const TSearchCase& row : TildeOrBackquoteCases)
            ExpectSearch(row, kernel->FindTildeOrBackquote);
        UseScanKernel(*kernel);
        for (const TSearchCase& row : TildeOrBackquoteCases)
            ExpectSearch(row, FindTildeOrBackquote);
    }
}

// Ranges of every length up to a few lanes, starting anywhere, with a byte
// searched for in some: every kernel finds what a look at each byte finds.
TEST(ScanKernel, EveryKernelSearchesAsALookAtEachByte)
{
    // Holds the five bytes searched for and two that must not be found, "x" and the zero byte. The
    // zero is added as a character, since it would end an ordinary literal.
    const std::string alphabet = "|\n\r~`x"s + '\0';
    // A fixed start value gives the same bytes on every run, so a failure can be repeated.
    uint32_t state = 4242;
    // Unsigned arithmetic wraps without undefined behaviour. The upper half of the state is used
    // because the low bits of such a generator repeat after short periods.
    auto random = [&state] { return (state = state * 1103515245 + 12345) >> 16; };
    // The reference search: like the kernels, find_if returns the end when nothing matches.
    auto byByte = [](const char* from, const char* end, std::string_view bytes) {
        return std::find_if(from, end, [bytes](char byte) { return bytes.find(byte) != std::string_view::npos; });
    };
    TEachKernel each;
    for (size_t size = 0; size < 140; ++size) {
        // Three bytes longer than the range, so a start of up to three bytes in still leaves the
        // full size to search.
        std::string bytes(size + 3, 'x');
        // About one byte in 40 comes from the alphabet and the others are lower-case letters. Many
        // ranges therefore have no match at all, and in others the first one lies far in.
        for (char& byte : bytes)
            byte = random() % 40 == 0 ? alphabet[random() % alphabet.size()] : char('a' + random() % 26);
        // Moving the start changes its alignment, on which a kernel's answer must not depend.
        const char* from = bytes.data() + random() % 4;
        const char* end = std::min<const char*>(from + size, bytes.data() + bytes.size());
        for (const TScanKernel* kernel : each.Kernels()) {
            SCOPED_TRACE(std::string(kernel->Name) + ", " + std::to_string(end - from) + " bytes");
            EXPECT_EQ(kernel->FindEscapedByte(from, end) - from, byByte(from, end, "|\n\r") - from);
            EXPECT_EQ(kernel->FindTildeOrBackquote(from, end) - from, byByte(from, end, "~`") - from);
        }
    }
}

TEST(ScanKernel, TheScalarKernelIsAlwaysTheLastChoice)
{
    // Must stop the test when the list is empty, because back() on an empty span is undefined.
    ASSERT_FALSE(AvailableScanKernels().empty());
    // Compares addresses: the entry has to be the scalar kernel itself and not an equal copy.
    EXPECT_EQ(AvailableScanKernels().back(), &ScalarScanKernel());
    EXPECT_EQ(ScalarScanKernel().Name, "scalar");
}

// Collects places by asking the index anew for each one, as a caller without a walk would. Next
// includes the byte it starts at, so the search goes on at the place after the last hit; starting
// at the hit itself would loop for ever.
template <TByteClasses Classes>
std::vector<size_t> PlacesOf(const TStructuralIndex& index, std::string_view bytes)
{
    std::vector<size_t> places;
    const char* end = bytes.data() + bytes.size();
    for (const char* at = index.Next<Classes>(bytes.data(), end); at != end; at = index.Next<Classes>(at + 1, end))
        places.push_back(at - bytes.data());
    return places;
}

// The same found by a walk over [from, end) of the bytes.
template <TByteClasses Classes>
std::vector<size_t> WalkedPlacesOf(const TStructuralIndex& index, std::string_view bytes, size_t from, size_t end)
{
    std::vector<size_t> places;
    // Unlike Next, the walk keeps its own position, so the loop passes none. Its range may start
    // or end in the middle of a block, and marks outside it must not show.
    TStructuralIndex::TWalk<Classes> walk(index, bytes.data() + from, bytes.data() + end);
    for (const char* at = walk.Next(); at != bytes.data() + end; at = walk.Next())
        places.push_back(at - bytes.data());
    return places;
}

// The reference: the places in [from, end) of the bytes of the classes, a
// byte at a time.
std::vector<size_t> PlacesByByte(std::string_view bytes, TByteClasses classes, size_t from, size_t end)
{
    std::vector<size_t> places;
    for (size_t at = from; at < end; ++at) {
        // The class number is also its bit in the mask. The break records a byte once even if
        // several of the wanted classes hold it, just as the index has to give each place once.
        for (size_t byteClass = 0; byteClass < ByteClasses; ++byteClass) {
            if ((classes >> byteClass) & 1 && BytesOfClass[byteClass].find(bytes[at]) != std::string_view::npos) {
                places.push_back(at);
                break;
            }
        }
    }
    return places;
}

// One of each byte of a class in the first block, the zero byte and Ctrl-Z
// starting the second, "<" and ">" at the start of the third.
const std::string IndexedText = "<a>|\r\n:~" + std::string(56, 'x') + "\0\x1A"s + std::string(62, 'y') + "<>";

TEST(StructuralIndex, EveryKernelMarksEveryClassWhereItsBytesStand)
{
    TEachKernel each;
    for (const TScanKernel* kernel : each.Kernels()) {
        SCOPED_TRACE(std::string(kernel->Name));
        UseScanKernel(*kernel);
        TStructuralIndex index;
        // The text is 130 bytes: 8 that are mostly class bytes, 56 fillers up to 64, the zero byte
        // at 64, Ctrl-Z at 65, 62 fillers up to 128, then "<" at 128 and ">" at 129. The expected
        // places below follow from that.
        index.Build(IndexedText.data(), IndexedText.size());
        using enum TByteClass;
        EXPECT_EQ(PlacesOf<Only(LineBreak)>(index, IndexedText), (std::vector<size_t> { 4, 5 }));
        EXPECT_EQ(PlacesOf<Only(Markup)>(index, IndexedText), (std::vector<size_t> { 0, 2, 3, 6, 7, 128, 129 }));
        EXPECT_EQ(PlacesOf<LineBreak | Markup>(index, IndexedText),
            (std::vector<size_t> { 0, 2, 3, 4, 5, 6, 7, 128, 129 }));
        const char* end = IndexedText.data() + IndexedText.size();
        // The class also holds the carriage return at 4, which NextByte has to pass over to reach
        // the line feed at 5.
        EXPECT_EQ(index.NextByte<LineBreak>(IndexedText.data(), end, '\n') - IndexedText.data(), 5);
        // No line feed follows place 6, so the answer is the end, 130.
        EXPECT_EQ(index.NextByte<LineBreak>(IndexedText.data() + 6, end, '\n') - IndexedText.data(), 130);
        // Starts behind the "<" at 0, passes the four other markup bytes of the first block and
        // crosses the second block, which has none.
        EXPECT_EQ(index.NextByte<Markup>(IndexedText.data() + 1, end, '<') - IndexedText.data(), 128);
        // The rare classes have no words: the index only knows they are there.
        for (TByteClass byteClass : { LineBreak, Markup, Zero, EndOfFile })
            EXPECT_TRUE(index.Contains(byteClass));

        // Built over fewer bytes, the index knows nothing past them.
        std::string_view shorter(IndexedText.data(), IndexedText.size() - 1);
        // Building again has to replace all that the earlier build left, or the ">" at 129 would
        // still be marked.
        index.Build(shorter.data(), shorter.size());
        EXPECT_EQ(PlacesOf<Only(Markup)>(index, shorter), (std::vector<size_t> { 0, 2, 3, 6, 7, 128 }));
        std::string_view firstBlock(IndexedText.data(), 64);
        index.Build(firstBlock.data(), firstBlock.size());
        // The first block ends just before the zero byte at 64, so what was noted about the rare
        // classes must be forgotten too.
        EXPECT_FALSE(index.Contains(Zero));
        EXPECT_FALSE(index.Contains(EndOfFile));
        EXPECT_EQ(PlacesOf<Only(LineBreak)>(index, firstBlock), (std::vector<size_t> { 4, 5 }));
    }
}

// Bytes of every class and of none, at every place of a block and across
// blocks, over ranges that start and end anywhere: what each kernel's index
// says of every class is what a look at each byte says.
TEST(StructuralIndex, EveryKernelIndexesEachByteAsItsClassSays)
{
    // Adds bytes above 0x7F, which are negative where char is signed, to those of the classes; a
    // comparison with the wrong sign would show here.
    const std::string alphabet = "\n\r<>:|~`x"s + '\0' + "\x1A\x80\xFE\x3A\x7C";
    uint32_t state = 12345;
    auto random = [&state] { return (state = state * 1103515245 + 12345) >> 16; };
    TEachKernel each;
    // Zero, and lengths just below, at and above 16, 32, 64 and 128, where a lane or a block fills
    // up or leaves a tail.
    for (size_t size : { 0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200, 1000 }) {
        std::string bytes(size, 'x');
        // One byte in three comes from the alphabet, and the rest may have any value, so marks are
        // dense and can be neighbours.
        for (char& byte : bytes)
            byte = random() % 3 == 0 ? alphabet[random() % alphabet.size()] : char(random());
        for (const TScanKernel* kernel : each.Kernels()) {
            SCOPED_TRACE(std::string(kernel->Name) + ", " + std::to_string(size) + " bytes");
            UseScanKernel(*kernel);
            TStructuralIndex index;
            index.Build(bytes.data(), bytes.size());
            using enum TByteClass;
            // Contains speaks of everything that was built, so it is compared over the full size
            // and not over the ranges tried below.
            for (TByteClass byteClass : { LineBreak, Markup, Zero, EndOfFile })
                EXPECT_EQ(index.Contains(byteClass), !PlacesByByte(bytes, Only(byteClass), 0, size).empty());
            for (size_t trial = 0; trial < 20; ++trial) {
                // The start can be anything from 0 to size and the end anything from the start to
                // size, so empty ranges occur, also at the very end.
                size_t from = size == 0 ? 0 : random() % (size + 1);
                size_t end = from + (size == from ? 0 : random() % (size - from + 1));
                // A view into the indexed buffer and not a copy: the index is asked with pointers
                // into the bytes it was built over.
                std::string_view range(bytes.data() + from, end - from);
                std::vector<size_t> expected = PlacesByByte(bytes, Only(LineBreak), from, end);
                EXPECT_EQ(WalkedPlacesOf<Only(LineBreak)>(index, bytes, from, end), expected);
                expected = PlacesByByte(bytes, Only(Markup), from, end);
                EXPECT_EQ(WalkedPlacesOf<Only(Markup)>(index, bytes, from, end), expected);
                expected = PlacesByByte(bytes, LineBreak | Markup, from, end);
                EXPECT_EQ(WalkedPlacesOf<LineBreak | Markup>(index, bytes, from, end), expected);
                // PlacesOf counts from the start of the range, while the walk above counted from
                // the start of the bytes. With a start of 10, place 12 becomes 2. The shift has to
                // come after the walk has been compared.
                for (size_t& place : expected)
                    place -= from;
                EXPECT_EQ(PlacesOf<LineBreak | Markup>(index, range), expected);
            }
        }
    }
}

// What a run and a check see of a list: the same for the reader on every
// kernel as for the reference model.
struct TListOutcome {
    // Address, title and description of each link in turn, so three entries belong to one entry of
    // AnchorLines.
    std::vector<std::string> Values;
    std::vector<int64_t> AnchorLines;
    std::optional<TFailureKind> Failure;
    int64_t FailureLine = 0;
    std::vector<TInputWarning> Warnings;
    // Lines of the problems the check reported. A negative number is the line of a failure that
    // ended the check itself, so the two cannot be mistaken for each other.
    std::vector<int64_t> ProblemLines;

    // Compares member by member, so a difference in any one of them fails the test.
    bool operator==(const TListOutcome&) const = default;
};

void PrintTo(const TListOutcome& outcome, std::ostream* out)
{
    *out << "values";
    for (const std::string& value : outcome.Values)
        *out << " " << testing::PrintToString(value);
    *out << "; anchor lines " << testing::PrintToString(outcome.AnchorLines) << "; failure "
         << (outcome.Failure ? int(*outcome.Failure) : -1) << " at " << outcome.FailureLine << "; warnings";
    for (const TInputWarning& warning : outcome.Warnings)
        *out << " " << int(warning.Kind) << "@" << warning.Line;
    *out << "; problems " << testing::PrintToString(outcome.ProblemLines);
}

// Each read of `bytes` comes from a source of its own.
TListOutcome ReadWith(const std::string& bytes, const TLinkSourceMaker& makeSource)
{
    TListOutcome outcome;
    auto opener = [&bytes] { return std::make_unique<TMemorySource>(bytes, 5); };
    std::unique_ptr<TLinkSource> reader = makeSource();
    reader->Open(opener);
    TLinkText link;
    try {
        while (!reader->AtEnd() && reader->ReadLink(link)) {
            outcome.Values.insert(outcome.Values.end(),
                { std::string(link.Url), std::string(link.Title), std::string(link.Description) });
            outcome.AnchorLines.push_back(reader->LinkLine());
        }
    } catch (const ELinkConversionError& failure) {
        outcome.Failure = failure.Kind();
        outcome.FailureLine = failure.Line();
    }
    outcome.Warnings = reader->Warnings();
    std::unique_ptr<TLinkSource> checked = makeSource();
    checked->Open(opener);
    try {
        CheckLinkList(*checked, [&](const ELinkConversionError& problem) { outcome.ProblemLines.push_back(problem.Line()); });
    } catch (const ELinkConversionError& failure) {
        outcome.ProblemLines.push_back(-failure.Line());
    }
    return outcome;
}

struct TIrregularList {
    const char* Name;
    std::string Bytes;
};

// Entries with a zero byte inside need the s suffix: a plain literal would be cut off there when
// it is turned into a string.
const TIrregularList IrregularLists[] = {
    { "CrInsideAValue", "<a href=http://a/\r><b>T\ri</b></a>\r\nD\re<br>\r\n" + SampleList(2) },
    { "CrBeforeCrLf", SampleList(1) + "\r\r\n" + SampleList(1, "\r\r\n") },
    { "ZeroByteEndsValues", "<a href=http://a/><b>T\0x</b>\nD\0<br>\n"s + SampleList(1) },
    { "ZeroByteHidesTheMarker", "<a \0href=http://a/><b>T</b>\nD\n"s + SampleList(1) },
    { "CtrlZEndsTheInput", SampleList(2) + "\n\x1A" + SampleList(1) },
    { "BlankLinesAtTheEnd", SampleList(2) + "\n\n \t\n\n" },
    { "BlankLineBeforeAPair", SampleList(1) + "\n\n" + SampleList(1) },
    { "DescriptionLineMissing", SampleList(1) + "\n<a href=http://b/><b>B</b>" },
    { "MalformedPairsResumed", "<a href=ftp://a/><b>A</b>\nD\n<a href=http://b/>B\n<a href=http://c/><b>C</b>\nE\n" },
    { "MarkerAcrossAColonLikeByte", "<a href=http:/http://x/><b>X</b>\nhttp:|//y\n" },
    { "PipesInEveryValue", "<a href=http://a/|b><b>T|t</b>\nD|d<br>\n" },
    { "LoneCrAtTheEnd", SampleList(1) + "\r" },
};

TEST(ScanKernel, EveryKernelReadsIrregularListsAsTheReferenceModel)
{
    TEachKernel each;
    for (const TIrregularList& row : IrregularLists) {
        const TListOutcome model
            = ReadWith(row.Bytes, [] { return std::make_unique<TReferenceLinkListReader>(); });
        for (size_t bufferSize : { 1, 7, 63, 64, 65, 4096 }) {
            SCOPED_TRACE(std::string(row.Name) + ", buffer of " + std::to_string(bufferSize));
            for (const TScanKernel* kernel : each.Kernels()) {
                SCOPED_TRACE(std::string(kernel->Name));
                UseScanKernel(*kernel);
                EXPECT_EQ(ReadWith(row.Bytes, [bufferSize] { return std::make_unique<TLinkListReader>(bufferSize); }),
                    model);
            }
        }
    }
}

}
