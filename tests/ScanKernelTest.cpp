#include "conversion/ScanKernel.h"

#include "conversion/LinkListCheck.h"
#include "conversion/LinkListReader.h"
#include "conversion/StructuralIndex.h"
#include "testing/MemoryStream.h"
#include "testing/ReferenceLinkListReader.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::literals;

// Runs the test's body on each kernel, and gives the suite's choice back.
class TEachKernel {
public:
    ~TEachKernel() { UseScanKernel(Chosen_); }
    std::span<const TScanKernel* const> Kernels() const { return AvailableScanKernels(); }

private:
    const TScanKernel& Chosen_ = ActiveScanKernel();
};

struct TSearchCase {
    const char* Name;
    std::string Bytes;
    size_t SearchedBytes; // the range searched: the first this many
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
};

const TSearchCase TildeOrBackquoteCases[] = {
    { "EmptyRange", "~", 0, std::nullopt },
    { "Tilde", "ab~", 3, 2 },
    { "BackquoteInSecondLane", std::string(20, 'a') + "`~", 22, 20 },
    { "PipeIsNeither", "|\r\n", 3, std::nullopt },
    { "ByteJustPastTheRangeUnseen", std::string(31, 'a') + "~", 31, std::nullopt },
};

void ExpectSearch(const TSearchCase& row, const char* (*find)(const char*, const char*))
{
    SCOPED_TRACE(row.Name);
    const char* from = row.Bytes.data();
    const char* end = from + row.SearchedBytes;
    const char* expected = row.Found ? from + *row.Found : end;
    EXPECT_EQ(find(from, end) - from, expected - from);
}

TEST(ScanKernel, EveryKernelFindsTheFirstEscapedByte)
{
    TEachKernel each;
    for (const TScanKernel* kernel : each.Kernels()) {
        SCOPED_TRACE(std::string(kernel->Name));
        for (const TSearchCase& row : EscapedByteCases)
            ExpectSearch(row, kernel->FindEscapedByte);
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

TEST(ScanKernel, TheScalarKernelIsAlwaysTheLastChoice)
{
    ASSERT_FALSE(AvailableScanKernels().empty());
    EXPECT_EQ(AvailableScanKernels().back(), &ScalarScanKernel());
    EXPECT_EQ(ScalarScanKernel().Name, "scalar");
}

template <TByteClasses Classes>
std::vector<size_t> PlacesOf(const TStructuralIndex& index, std::string_view bytes)
{
    std::vector<size_t> places;
    const char* end = bytes.data() + bytes.size();
    for (const char* at = index.Next<Classes>(bytes.data(), end); at != end; at = index.Next<Classes>(at + 1, end))
        places.push_back(at - bytes.data());
    return places;
}

// One of each byte of a class in the first block, the zero byte and Ctrl-Z
// starting the second, "<" and ">" at the start of the third.
const std::string IndexedText = "<a>|\r\n:" + std::string(57, 'x') + "\0\x1A"s + std::string(62, 'y') + "<>";

TEST(StructuralIndex, EveryKernelMarksEveryClassWhereItsBytesStand)
{
    TEachKernel each;
    for (const TScanKernel* kernel : each.Kernels()) {
        SCOPED_TRACE(std::string(kernel->Name));
        UseScanKernel(*kernel);
        TStructuralIndex index;
        index.Build(IndexedText.data(), IndexedText.size());
        using enum TByteClass;
        EXPECT_EQ(PlacesOf<Only(LineBreak)>(index, IndexedText), (std::vector<size_t> { 4, 5 }));
        EXPECT_EQ(PlacesOf<Only(Opening)>(index, IndexedText), (std::vector<size_t> { 0, 128 }));
        EXPECT_EQ(PlacesOf<Only(Closing)>(index, IndexedText), (std::vector<size_t> { 2, 129 }));
        EXPECT_EQ(PlacesOf<Only(Colon)>(index, IndexedText), (std::vector<size_t> { 6 }));
        EXPECT_EQ(PlacesOf<Only(Pipe)>(index, IndexedText), (std::vector<size_t> { 3 }));
        EXPECT_EQ(PlacesOf<Only(Zero)>(index, IndexedText), (std::vector<size_t> { 64 }));
        EXPECT_EQ(PlacesOf<Only(EndOfFile)>(index, IndexedText), (std::vector<size_t> { 65 }));
        EXPECT_EQ(PlacesOf<LineBreak | Zero>(index, IndexedText), (std::vector<size_t> { 4, 5, 64 }));
        const char* end = IndexedText.data() + IndexedText.size();
        EXPECT_EQ(index.NextByte<LineBreak>(IndexedText.data(), end, '\n') - IndexedText.data(), 5);
        EXPECT_EQ(index.NextByte<LineBreak>(IndexedText.data() + 6, end, '\n') - IndexedText.data(), 130);
        EXPECT_TRUE(index.Contains(EndOfFile));

        // Built over fewer bytes, the index knows nothing past them.
        std::string_view shorter(IndexedText.data(), IndexedText.size() - 1);
        index.Build(shorter.data(), shorter.size());
        EXPECT_EQ(PlacesOf<Only(Closing)>(index, shorter), (std::vector<size_t> { 2 }));
        std::string_view firstBlock(IndexedText.data(), 64);
        index.Build(firstBlock.data(), firstBlock.size());
        EXPECT_FALSE(index.Contains(Zero));
        EXPECT_FALSE(index.Contains(EndOfFile));
        EXPECT_EQ(PlacesOf<Only(Opening)>(index, firstBlock), (std::vector<size_t> { 0 }));
    }
}

// What a run and a check see of a list: the same for the reader on every
// kernel as for the reference model.
struct TListOutcome {
    std::vector<std::string> Values;
    std::vector<int64_t> AnchorLines;
    std::optional<TFailureKind> Failure;
    int64_t FailureLine = 0;
    std::vector<TInputWarning> Warnings;
    std::vector<int64_t> ProblemLines;

    bool operator==(const TListOutcome&) const = default;
};

template <class TReader>
TListOutcome ReadWith(const std::string& bytes, size_t bufferSize)
{
    TListOutcome outcome;
    TReader reader(bufferSize);
    reader.Open(std::make_unique<TMemorySource>(bytes, 5));
    TLinkText link;
    try {
        while (!reader.AtEnd() && reader.ReadLink(link)) {
            outcome.Values.insert(outcome.Values.end(),
                { std::string(link.Url), std::string(link.Title), std::string(link.Description) });
            outcome.AnchorLines.push_back(reader.AnchorLineNumber());
        }
    } catch (const ELinkConversionError& failure) {
        outcome.Failure = failure.Kind();
        outcome.FailureLine = failure.Line();
    }
    outcome.Warnings = reader.Warnings();
    TReader checked(bufferSize);
    checked.Open(std::make_unique<TMemorySource>(bytes, 5));
    try {
        CheckLinkList(checked, [&](const ELinkConversionError& problem) { outcome.ProblemLines.push_back(problem.Line()); });
    } catch (const ELinkConversionError& failure) {
        outcome.ProblemLines.push_back(-failure.Line());
    }
    return outcome;
}

struct TIrregularList {
    const char* Name;
    std::string Bytes;
};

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
        for (size_t bufferSize : { 1, 7, 63, 64, 65, 4096 }) {
            SCOPED_TRACE(std::string(row.Name) + ", buffer of " + std::to_string(bufferSize));
            TListOutcome model = ReadWith<TReferenceLinkListReader>(row.Bytes, bufferSize);
            for (const TScanKernel* kernel : each.Kernels()) {
                SCOPED_TRACE(std::string(kernel->Name));
                UseScanKernel(*kernel);
                EXPECT_EQ(ReadWith<TLinkListReader>(row.Bytes, bufferSize), model);
            }
        }
    }
}

}
