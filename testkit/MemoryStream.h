#pragma once

// Byte streams over memory, for tests and fuzzers: a source that hands out
// its bytes in pieces of a chosen size, and a sink with an optional capacity
// that fails like a full disk.

#include "platform/ByteStream.h"

#include <cstdint>
#include <optional>
#include <string>

class TMemorySource final : public TByteSource {
public:
    // `pieceSize` bounds every read, so that lines can be made to cross reads.
    explicit TMemorySource(std::string data, size_t pieceSize = SIZE_MAX);

    size_t Read(char* buffer, size_t capacity) override;

private:
    std::string Data_;
    size_t Position_ = 0;
    size_t PieceSize_;
};

// A source that the opener hands out: the data, or a failure to open when
// there is none, as for a missing file.
TSourceOpener MemorySourceOpener(std::optional<std::string> data);

class TMemorySink final : public TByteSink {
public:
    // Appends to `data`, which must outlive the sink. Once `capacity` bytes
    // are held, appending fails as a full disk does (EFileError: WriteFailed).
    explicit TMemorySink(std::string& data, size_t capacity = SIZE_MAX);

    void Append(std::string_view block, TBlockStart start) override;
    void Close() override { }
    uint64_t BytesAppended() const override { return BytesAppended_; }
    std::unique_ptr<TByteSource> ReadFromStart() override;
    void TakeBackAll() override;

private:
    std::string& Data_;
    size_t LengthAtOpening_;
    size_t Capacity_;
    uint64_t BytesAppended_ = 0;
};

// Appends `block` to `data` as a file does, `data` kept within `capacity`
// bytes: its line break first when it must start a line and `data` ends
// inside one, and all of it or, when it does not fit, the whole lines that
// do. Adds the block's own bytes that went in to `appended`; false when not
// all of it did.
bool AppendWithin(std::string& data, std::string_view block, TBlockStart start, size_t capacity, uint64_t& appended);

