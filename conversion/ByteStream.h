#pragma once

// The byte streams under the link list reader and the links.db writer. Files
// are one implementation, memory another, so tests and fuzzers run without
// touching a fixed path.

#include <cstddef>
#include <string_view>

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Fills up to `capacity` bytes and returns how many; 0 only at the end of
    // the data. A failed read throws ELinkConversionError (InputReadFailed).
    virtual size_t Read(char* buffer, size_t capacity) = 0;
};

enum class TBlockStart {
    AsIs,
    // When the data at that moment ends inside a line (not empty, last byte
    // not LF), CR LF goes before the block, so that it starts a line.
    OnNewLine,
};

class TByteSink {
public:
    virtual ~TByteSink() = default;
    // Appends a block of whole lines, each ended by LF, at the end of the data
    // as it is at that moment, in one piece, so that other writers never come
    // between its lines. On failure throws ELinkConversionError (DbWriteFailed)
    // and leaves at most the block's first whole lines behind, never a part of one.
    virtual void Append(std::string_view block, TBlockStart start = TBlockStart::AsIs) = 0;
    // Ends the sink's use; throws ELinkConversionError (DbWriteFailed) when the
    // system reports that data was lost.
    virtual void Close() = 0;
};

// The length of the whole lines at the start of `written`: up to and
// including its last LF, 0 when it holds none.
inline size_t WholeLinesLength(std::string_view written)
{
    size_t lastLineFeed = written.rfind('\n');
    return lastLineFeed == std::string_view::npos ? 0 : lastLineFeed + 1;
}
