#pragma once

// The byte streams under the link list reader and the links.db writer. Files
// are one implementation, memory another, so tests and fuzzers run without
// touching a fixed path. A file's failures are EFileError
// (platform/FileError.h); the core reads and writes through its own wrappers
// (conversion/InputSource.h, conversion/LinksDbSink.h), which turn them into
// the run's errors, and its memory streams throw those errors directly.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// Which file a stream reads or writes, whatever path led to it: a hard link,
// a symbolic link and standard input redirected from the file all give the
// same identity. The device and inode on POSIX, the volume serial number and
// file index on Windows.
struct TFileIdentity {
    uint64_t Volume = 0;
    uint64_t File = 0;

    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Fills up to `capacity` bytes and returns how many; 0 only at the end of
    // the data. A failed read throws (EFileError: ReadFailed).
    virtual size_t Read(char* buffer, size_t capacity) = 0;
    // The file the bytes come from; empty for memory.
    virtual std::optional<TFileIdentity> Identity() const { return std::nullopt; }
};

enum class TBlockStart {
    AsIs,
    // When the data at that moment ends inside a line (not empty, last byte
    // not LF), the block's line break goes before it, so that it starts a line.
    OnNewLine,
};

class TByteSink {
public:
    virtual ~TByteSink() = default;
    // Appends a block of whole lines, each ended by LF, at the end of the data
    // as it is at that moment, in one piece, so that other writers never come
    // between its lines. On failure throws (EFileError: WriteFailed, and
    // NotOpened, NotLocked or EndUnreadable for the turn it takes) and leaves at most the block's first whole lines behind, never a part of one.
    virtual void Append(std::string_view block, TBlockStart start = TBlockStart::AsIs) = 0;
    // Ends the sink's use; throws (EFileError: WriteFailed) when the system
    // reports that data was lost, (Replaced) when another file took its path
    // after it was written to.
    virtual void Close() = 0;
    // How many bytes of the blocks given to Append are in the data: all of
    // every block that went in, and the whole lines a failed one left.
    virtual uint64_t BytesAppended() const = 0;
    // The data as it is now, from its start. Throws (EFileError: ReadFailed).
    virtual std::unique_ptr<TByteSource> ReadFromStart() = 0;
    // Cuts the data back to its length when the turn for the whole use was
    // taken, so that every byte this sink appended, a line break put before
    // its first block included, is gone: nobody else wrote after them. For
    // a whole-use sink only. Throws (EFileError: WriteFailed).
    virtual void TakeBackAll() = 0;
    // The file the bytes go to; empty for memory.
    virtual std::optional<TFileIdentity> Identity() const { return std::nullopt; }
};

enum class TMissingFile { LeaveMissing, Create };

enum class TTurns {
    PerBlock, // the writers' lock is taken for each block
    WholeUse, // the lock is taken at opening and kept until Close
};

// Opens a source; throws (EFileError: NotOpened).
using TSourceOpener = std::function<std::unique_ptr<TByteSource>()>;
// Opens a sink for appending, empty when the data does not exist and is left
// missing; throws (EFileError: NotOpened, NotLocked, EndUnreadable).
using TSinkOpener = std::function<std::unique_ptr<TByteSink>(TMissingFile missing, TTurns turns)>;

// The line break that goes before a block on a new line: the block's own,
// CR LF or LF as its first line ends.
inline std::string_view LineBreakOf(std::string_view block)
{
    size_t lineFeed = block.find('\n');
    return lineFeed != std::string_view::npos && lineFeed > 0 && block[lineFeed - 1] == '\r' ? "\r\n" : "\n";
}

// The length of the whole lines at the start of `written`: up to and
// including its last LF, 0 when it holds none.
inline size_t WholeLinesLength(std::string_view written)
{
    size_t lastLineFeed = written.rfind('\n');
    return lastLineFeed == std::string_view::npos ? 0 : lastLineFeed + 1;
}
