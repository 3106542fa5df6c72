// The bookmark file reader over arbitrary bytes, read in pieces of a size
// the input chooses through a buffer of a few bytes and through a large
// one. Whatever the bytes, it must end, deliver only links with a web
// address, no value with a line break, CR or zero byte in it or over the
// cap, lines in order, a bounded list of what it left out, and the same
// links whatever the buffer; the source that recognizes the file must
// agree with it.

#include "fuzz/FuzzCheck.h"
#include "conversion/bookmarks/BookmarkFileReader.h"
#include "conversion/run/InputFormat.h"
#include "testkit/MemoryStream.h"

#include <optional>
#include <string>
#include <vector>

namespace {

struct TOutcome {
    std::vector<std::string> Values;
    std::optional<TFailureKind> Failure;
    int64_t LeftOut = 0;
};

bool IsWebAddress(std::string_view url)
{
    auto startsWith = [url](std::string_view scheme) {
        if (url.size() < scheme.size())
            return false;
        for (size_t i = 0; i < scheme.size(); ++i) {
            char c = url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] - 'A' + 'a') : url[i];
            if (c != scheme[i])
                return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

void CheckValue(std::string_view value)
{
    FUZZ_CHECK(value.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos);
    FUZZ_CHECK(value.size() <= TBookmarkFileReader::MaxValueLength);
}

TOutcome Read(TLinkSource& reader)
{
    TOutcome outcome;
    TLinkText link;
    int64_t lastLine = 0;
    try {
        while (!reader.AtEnd()) {
            if (!reader.ReadLink(link))
                break;
            FUZZ_CHECK(IsWebAddress(link.Url));
            FUZZ_CHECK(reader.LinkLine() >= 1 && reader.LinkLine() >= lastLine);
            lastLine = reader.LinkLine();
            for (std::string_view value : { link.Url, link.Title, link.Description, link.Folder }) {
                CheckValue(value);
                outcome.Values.emplace_back(value);
            }
            FUZZ_CHECK(!link.Title.empty());
            outcome.Values.push_back(link.AddedAt ? std::to_string(*link.AddedAt) : "-");
        }
    } catch (const ELinkConversionError& failure) {
        // Memory never fails to read: only a file without a web link fails.
        FUZZ_CHECK(failure.Kind() == TFailureKind::NoLinkInInput);
        FUZZ_CHECK(outcome.Values.empty());
        outcome.Failure = failure.Kind();
    }
    const TLeftOutEntries& leftOut = reader.LeftOut();
    FUZZ_CHECK(leftOut.First.size() <= TLeftOutEntries::Kept);
    FUZZ_CHECK(leftOut.Count >= static_cast<int64_t>(leftOut.First.size()));
    FUZZ_CHECK(leftOut.First.size() == TLeftOutEntries::Kept
        || leftOut.Count == static_cast<int64_t>(leftOut.First.size()));
    outcome.LeftOut = leftOut.Count;
    reader.Close();
    return outcome;
}

TOutcome ReadBookmarks(const std::string& bytes, size_t pieceSize, size_t bufferSize)
{
    TBookmarkFileReader reader(bufferSize);
    reader.Open(std::make_unique<TMemorySource>(bytes, pieceSize));
    return Read(reader);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t pieceSize = data[0] % 16 + 1;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    TOutcome whole = ReadBookmarks(bytes, SIZE_MAX, TMarkupTokens::BufferSize);
    TOutcome pieces = ReadBookmarks(bytes, pieceSize, pieceSize + 1);
    FUZZ_CHECK(whole.Values == pieces.Values);
    FUZZ_CHECK(whole.Failure == pieces.Failure);
    FUZZ_CHECK(whole.LeftOut == pieces.LeftOut);

    if (!IsBookmarkFile(bytes))
        return 0;
    std::unique_ptr<TLinkSource> recognized = LinkSourceMaker(TInputFormat::Recognized)();
    recognized->Open([&] { return std::unique_ptr<TByteSource>(std::make_unique<TMemorySource>(bytes, pieceSize)); });
    TOutcome chosen = Read(*recognized);
    FUZZ_CHECK(chosen.Values == whole.Values);
    FUZZ_CHECK(chosen.LeftOut == whole.LeftOut);
    return 0;
}
