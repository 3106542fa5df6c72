// The link list reader over arbitrary bytes, read in pieces of a size the
// input chooses, as a run and as a check read it. Whatever the bytes, it must
// end, deliver no value with a line break, CR or zero byte in it nor one
// over the cap, agree with itself whatever the piece size, and give the
// links and the failure of the reference model
// (testkit/ReferenceLinkListReader.h).

#include "fuzz/FuzzCheck.h"
#include "conversion/list/LinkListCheck.h"
#include "conversion/list/LinkListReader.h"
#include "testkit/LinkRecords.h"
#include "testkit/MemoryStream.h"
#include "testkit/ReferenceLinkListReader.h"

#include <optional>
#include <string>
#include <vector>

namespace {

struct TOutcome {
    std::vector<std::string> Values;
    std::optional<TFailureKind> Failure;
    int64_t FailureLine = 0;
};

void CheckValue(const std::string& value)
{
    FUZZ_CHECK(value.find_first_of(std::string("\n\r\0", 3)) == std::string::npos);
    FUZZ_CHECK(value.size() <= MaxLineLength);
}

// Small buffers make lines cross refills as a large file's lines do, and
// keep each run cheap.
constexpr size_t LargeBufferSize = 16 * 1024;
constexpr size_t SmallBufferSize = 64;

TSourceOpener OpenerOf(const std::string& bytes, size_t pieceSize)
{
    return [&bytes, pieceSize] { return std::make_unique<TMemorySource>(bytes, pieceSize); };
}

TOutcome ReadAsARun(TLinkSource& reader, const std::string& bytes, size_t pieceSize)
{
    reader.Open(OpenerOf(bytes, pieceSize));
    TOutcome outcome;
    TLinkRecord record;
    try {
        while (!reader.AtEnd()) {
            if (!ReadRecord(reader, record))
                break;
            FUZZ_CHECK(record.Url.starts_with("http://"));
            for (const std::string* value : { &record.Url, &record.Title, &record.Description }) {
                CheckValue(*value);
                outcome.Values.push_back(*value);
            }
        }
    } catch (const ELinkConversionError& failure) {
        outcome.Failure = failure.Kind();
        outcome.FailureLine = failure.Line();
    }
    reader.Close();
    return outcome;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t pieceSize = data[0] % 16 + 1;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    TLinkListReader large(LargeBufferSize), small(SmallBufferSize);
    TReferenceLinkListReader model;
    TOutcome whole = ReadAsARun(large, bytes, SIZE_MAX);
    TOutcome pieces = ReadAsARun(small, bytes, pieceSize);
    TOutcome modelled = ReadAsARun(model, bytes, pieceSize);
    for (const TOutcome* other : { &pieces, &modelled }) {
        FUZZ_CHECK(whole.Values == other->Values);
        FUZZ_CHECK(whole.Failure == other->Failure);
        FUZZ_CHECK(whole.FailureLine == other->FailureLine);
    }

    TLinkListReader reader(SmallBufferSize);
    reader.Open(OpenerOf(bytes, pieceSize));
    TCheckSummary summary;
    try {
        summary = CheckLinkList(reader, [](const ELinkConversionError& problem) { FUZZ_CHECK(problem.Line() >= 0); });
    } catch (const ELinkConversionError& failure) {
        // What ends a check as a whole fails a run too; a list without a
        // single pair, in the same way.
        FUZZ_CHECK(whole.Failure.has_value());
        if (failure.Kind() == TFailureKind::NoLinkInInput)
            FUZZ_CHECK(whole.Failure == TFailureKind::NoLinkInInput && whole.Values.empty());
        return 0;
    }
    // A check finds at least the links a run delivers before its first fault.
    FUZZ_CHECK(summary.Links >= static_cast<int64_t>(whole.Values.size() / 3));
    FUZZ_CHECK((summary.MalformedPairs == 0) == !whole.Failure);
    return 0;
}
