#pragma once

// Appends one record line per link to links.db, the pipe-separated record
// file of the LINKS 2.5 format. Lines gather in one large buffer that goes to
// the file in blocks of whole records, each through one append-mode write,
// so that a failure or another program appending never tears a record. A
// failed write or close is reported, and the file then ends with whole
// records only. A missing file is created with the first record, so a run
// that writes none leaves none behind. Knows nothing of the window or of the
// link list.

#include "conversion/records/BlockBuffer.h"
#include "platform/ByteStream.h"
#include "conversion/base/Conversion.h"
#include "conversion/records/RecordLineFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view DefaultLinksDbPath = "links.db";

class TLinksDbWriter {
public:
    // The blocks that go to the file. On a disk file system appending 64 KiB
    // blocks that end at records (never a multiple of a page) costs the
    // kernel half again what blocks of 256 KiB or more cost, and a MiB cost
    // less again; on tmpfs the size does not matter. The lock and the held
    // signals per block cost next to nothing at any size.
    static constexpr size_t BufferSize = 1024 * 1024;

    // Every record goes in the line of `format`, made once for the run.
    explicit TLinksDbWriter(TRecordLineFormat format, TLineEnd lineEnd = TLineEnd::CrLf);
    ~TLinksDbWriter();

    // Opens the file for appending, never truncated. Never fails by itself:
    // a file that cannot be opened leaves the writer unopened, and the first
    // WriteRecord or LargestRecordNumber throws. With the turn held for the
    // whole use, other Quorvane writers wait from here to Close, and a
    // missing file is created at once (and removed at Close when it stays
    // empty).
    void Open(const TSinkOpener& opener, TTurns turns = TTurns::PerBlock);
    // A sink that exists and is open.
    void Open(std::unique_ptr<TByteSink> sink);

    // The largest record number in the file, in the id column given (see
    // LargestRecordNumber of RecordNumbers.h), 0 for a file still missing. Throws
    // ELinkConversionError: DbNotOpened, DbEndUnreadable, DbReadFailed.
    int32_t LargestRecordNumber(size_t idColumn);

    // The file written to, once open; empty for memory.
    std::optional<TFileIdentity> Identity() const;

    // Adds the record's line, ended by the writer's line end. Before the first one, a file
    // that ends inside a line gets CR LF, so that no two records share a line.
    // Throws ELinkConversionError: DbNotOpened, or DbWriteFailed when a block
    // could not be written, after which the writer is closed.
    void WriteRecord(int32_t number, const TLinkText& link);

    // The record's line as WriteRecord adds it, made elsewhere (by a reader
    // of the list in pieces, on any thread): RecordRoom(link) bytes at `out`
    // take it, and its end is returned.
    size_t RecordRoom(const TLinkText& link) const { return Format_.Room(link) + 1; }
    char* WriteRecordLine(char* out, int32_t number, const TLinkText& link) const
    {
        return WithLineEnd(Format_.Write(out, number, link));
    }
    // Adds record lines made by WriteRecordLine, `ends` the offset past each
    // in `lines`, as WriteRecord would add them one by one: the blocks go to
    // the file where its would, and its failures are these. A block that
    // lies whole in `lines` goes from there. `read(n)` is called before the
    // first n of them go to the file, or the file is made for the first,
    // as a run logs each link before its record is written: its log then
    // shows the same links at any failure.
    void WriteRecordLines(std::string_view lines, std::span<const uint32_t> ends, const std::function<void(size_t)>& read);

    // Writes out what is buffered and closes the file; throws
    // ELinkConversionError: DbWriteFailed, or DbReplaced when another file
    // took the file's place after records went in (they are then counted as
    // none). Does nothing on an unopened writer.
    void Close();

    // The records whose lines are in the file.
    int64_t RecordsAppended() const { return RecordsAppended_; }

private:
    // Creates a missing file: the first record is about to be written.
    void EnsureOpened();
    char* WithLineEnd(char* lineEnd) const;
    void Flush();
    // Appends a block of `records` whole record lines, buffered or not.
    void AppendBlock(std::string_view block, int64_t records);
    void CloseAfterFailure();
    [[noreturn]] void ThrowReplaced();

    std::unique_ptr<TByteSink> Sink_;
    std::optional<ELinkConversionError> OpenFailure_;
    // For a file still missing, which the first record creates.
    TSinkOpener OpenerOfMissing_;
    TRecordLineFormat Format_;
    TLineEnd LineEnd_;
    int64_t RecordsBuffered_ = 0;
    int64_t RecordsAppended_ = 0;
    TBlockBuffer Buffer_;
    bool FirstBlock_ = true;
};
