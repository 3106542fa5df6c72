// The reader and the record format on every scan kernel against the
// reference model of the reader (testkit/ReferenceLinkListReader.h), which
// reads the whole input a byte at a time, over the same arbitrary bytes:
// read in pieces and through buffers of sizes the input chooses, so that
// lines and the index's blocks of 64 cross every boundary, each kernel must
// give the model's record lines, failures, line numbers and warnings, as a
// run and as a check.

#include "fuzz/FuzzCheck.h"
#include "conversion/list/LinkListCheck.h"
#include "conversion/list/LinkListReader.h"
#include "conversion/records/RecordLineFormat.h"
#include "conversion/scan/ScanKernel.h"
#include "testkit/MemoryStream.h"
#include "testkit/ReferenceLinkListReader.h"

#include <optional>
#include <string>
#include <vector>

namespace {

struct TOutcome {
    std::string Records;
    std::vector<int64_t> AnchorLines;
    std::optional<TFailureKind> Failure;
    int64_t FailureLine = 0;
    std::vector<TInputWarning> Warnings;
    std::vector<int64_t> ProblemLines;
    int64_t CheckedLinks = 0;

    bool operator==(const TOutcome&) const = default;
};

// Values with every escape, so the record's own tails are checked too.
const TRecordValues Settings { "2001-02-01|", "News\r\n", "A|B", "e@x\n" };

TOutcome Read(const std::string& bytes, size_t pieceSize, const TLinkSourceMaker& makeSource)
{
    TOutcome outcome;
    TRecordLineFormat format(Settings);
    auto opener = [&] { return std::make_unique<TMemorySource>(bytes, pieceSize); };
    std::unique_ptr<TLinkSource> reader = makeSource();
    reader->Open(opener);
    TLinkText link;
    int32_t number = 0;
    try {
        while (!reader->AtEnd() && reader->ReadLink(link)) {
            format.Append(outcome.Records, ++number, link);
            outcome.AnchorLines.push_back(reader->LinkLine());
        }
    } catch (const ELinkConversionError& failure) {
        outcome.Failure = failure.Kind();
        outcome.FailureLine = failure.Line();
    }
    outcome.Warnings = reader->Warnings();
    reader->Close();

    std::unique_ptr<TLinkSource> checked = makeSource();
    checked->Open(opener);
    try {
        outcome.CheckedLinks
            = CheckLinkList(*checked, [&](const ELinkConversionError& problem) {
                  outcome.ProblemLines.push_back(problem.Line());
              }).Links;
    } catch (const ELinkConversionError& failure) {
        outcome.ProblemLines.push_back(-failure.Line() - 1);
    }
    return outcome;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Buffers from a single byte to a dozen blocks of the index, and a
    // read's pieces from a byte to the whole input.
    size_t bufferSize = size_t(data[0]) * 3 + 1;
    size_t pieceSize = data[1] < 128 ? data[1] % 32 + 1 : SIZE_MAX;
    std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    // The model's record lines are written by the scalar kernel's writer.
    UseScanKernel(ScalarScanKernel());
    const TOutcome model = Read(bytes, pieceSize, [] { return std::make_unique<TReferenceLinkListReader>(); });
    for (size_t buffer : { bufferSize, TTextModeLines::BufferSize }) {
        for (const TScanKernel* kernel : AvailableScanKernels()) {
            UseScanKernel(*kernel);
            FUZZ_CHECK(Read(bytes, pieceSize, [buffer] { return std::make_unique<TLinkListReader>(buffer); }) == model);
        }
    }
    return 0;
}
