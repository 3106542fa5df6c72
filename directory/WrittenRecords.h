#pragma once

// links.db as an import writes it: every record line that goes in is noted
// by a hash of its bytes, so that the import can tell afterwards whether
// each of its records is still there whole, as written, after the
// directory's scripts rewrote links.db beside it (its page build copies and
// renames it, its admin empties it and writes back what it had read). And
// a block that fails takes every record of the import back out, under the
// lock held since the opening: an import goes in whole or not at all.

#include "platform/ByteStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A record line's hash, the line without its line end.
uint64_t RecordLineHash(std::string_view line);

struct TWrittenRecords {
    // One per record line that went in, in order: the first record's first.
    std::vector<uint64_t> Lines;
    // The bytes that went in, a line break put before the first record
    // included: links.db then holds what it held and these.
    uint64_t Bytes = 0;
    // A block failed and every record was taken back out.
    bool TakenBack = false;
    // Why taking them back failed: the whole records that went in stay.
    std::optional<std::string> TakeBackFailure;
};

// Passes everything to `sink`, a whole-use sink, noting what goes in into
// `written`, which must outlive it.
class TRecordingSink final : public TByteSink {
public:
    TRecordingSink(std::unique_ptr<TByteSink> sink, TWrittenRecords& written);

    void Append(std::string_view block, TBlockStart start) override;
    // Takes every record back first when a block failed.
    void Close() override;
    uint64_t BytesAppended() const override { return Sink_->BytesAppended(); }
    std::unique_ptr<TByteSource> ReadFromStart() override { return Sink_->ReadFromStart(); }
    void TakeBackAll() override { Sink_->TakeBackAll(); }
    std::optional<TFileIdentity> Identity() const override { return Sink_->Identity(); }

private:
    // Notes the record lines of `lines`, whole lines only.
    void Note(std::string_view lines);

    std::unique_ptr<TByteSink> Sink_;
    TWrittenRecords& Written_;
    bool Failed_ = false;
};
