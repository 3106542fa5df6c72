#pragma once

// A run's pieces of the list (ListPieces.h): each read into links.db's
// record lines, made as TLinksDbWriter writes them and numbered from where
// the piece begins, and into the front end's log of its links, with where
// each record and each link's log ends, so that the writer puts them into
// the blocks WriteRecord would and the log reaches the front end before the
// records it tells of. A run's pairs begin every other line, as none of
// them may be malformed: the pairs before a piece are half its lines before.

#include "conversion/base/LinkLogWords.h"
#include "conversion/pieces/ListPieces.h"
#include "conversion/records/BlockBuffer.h"
#include "conversion/records/LinksDbWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a piece's records and log are written into, used again by the next
// piece once the writer is done with it: fresh memory would cost a page
// fault every 4 KiB.
struct TRecordPieceBuffers {
    explicit TRecordPieceBuffers(size_t room)
        : Lines(room)
    {
    }

    TBlockBuffer Lines;
    std::vector<uint32_t> LineEnds;
    std::string Log;
    std::vector<uint32_t> LogEnds; // one a record, where the log of its link ends
};

class TRecordBufferStore;

class TRecordPiece final : public TPieceOutcome {
public:
    TRecordPiece(std::shared_ptr<TRecordBufferStore> store, size_t room);
    // Gives the buffers back.
    ~TRecordPiece() override;

    TRecordPieceBuffers& Buffers() { return *Buffers_; }
    // What ended the run in the piece, after its records.
    std::optional<ELinkConversionError> Failure;

private:
    std::shared_ptr<TRecordBufferStore> Store_;
    std::unique_ptr<TRecordPieceBuffers> Buffers_;
};

// Pieces read for `writer`, whose lines the records take, the link at line
// `linesBefore` + 1 numbered after `numberBefore`; `words` (which outlives
// the work) makes the log of each link, none when null or when they log none.
TPieceWork RecordPieceWork(
    const TLinksDbWriter& writer, int32_t numberBefore, int64_t linesBefore, const TLinkLogWords* words);
