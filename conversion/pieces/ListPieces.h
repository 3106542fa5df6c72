#pragma once

// The two-line link list read in pieces on several threads, for a run or a
// check of a long list; what the reading gives is the reading one link at a
// time, in the same order. The list's bytes are read in chunks (by a thread
// of their own for a regular file, else by the calling thread as the pieces
// need them), and the workers find each chunk's line breaks (LineBreaks.h),
// from which the calling thread knows the number of every line, and so where
// the pairs begin: a piece runs from the first pair that begins in one chunk to
// the first that begins in a later one, and a worker reads it with a
// TLinkListReader of its own, continued after the lines before it, into what
// the run or the check makes of it (TPieceWork).
//
// A piece is read as though its first line were an anchor line, which holds
// while every pair is well formed. Where a piece's reading ends otherwise
// (a check's malformed pair moved the pairs by a line, blank lines run on
// into the next piece, or a pair is longer than the pieces may hold), the
// caller reads on one link at a time after the last line at which the
// piece's reader stood between two pairs, and takes the pieces again from
// one that begins where that reading stands between two pairs (see
// ReadInPieces).
//
// Memory: at most Window bytes of the list held at once, besides what the
// pieces read of them are made into. The bytes' source is used by one
// thread at a time, and whatever the work's outcomes are given to, sinks
// and front ends, by the calling thread alone; the workers read the chunks'
// bytes in memory.

#include "conversion/base/Conversion.h"
#include "conversion/list/LinkListReader.h"
#include "conversion/pieces/LineBreaks.h"
#include "conversion/pieces/PieceReading.h"
#include "platform/ByteStream.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TWorkerPool;

// Where a piece lies in the list.
struct TPiece {
    int64_t FirstLine = 1;
    uint64_t Size = 0; // bytes
    // The list ends with it: its reading ends as the list's does.
    bool Last = false;
};

// How a piece's reading ended.
enum class TPieceEnd {
    // Between two pairs at its last line: the next piece goes on from there.
    BetweenPairs,
    // The list's reading ended in it: at the list's end, at a failure that
    // ends the reading, or at a line over the cap.
    ListEnded,
    // Inside a pair, or among blank lines: the outcome holds what was read up
    // to KnownUpTo, after which the list is read on one link at a time.
    InsidePair,
};

// What a piece was read into; the run and the check each make their own.
class TPieceOutcome {
public:
    virtual ~TPieceOutcome() = default;

    TPieceEnd End = TPieceEnd::BetweenPairs;
    // The last line after which the piece's reader stood between two pairs.
    int64_t KnownUpTo = 0;
    // What the piece's reader warned of, up to KnownUpTo for InsidePair.
    std::vector<TInputWarning> Warnings;

    // End and KnownUpTo as `reader` left them at the piece's end; Warnings
    // taken from it. True for InsidePair: the work then keeps only what it
    // made up to KnownUpTo, which it noted at each line for which `reader`
    // stood between pairs.
    bool SetEnd(const TLinkListReader& reader, const TPiece& piece, int64_t knownUpTo);
    // The same where `failure` ended the piece's reading: true when it ends
    // the list's, after what the work made; false where what follows the
    // piece decides (blank lines to its end, no link before them), the work
    // then keeping nothing.
    bool EndsTheList(const ELinkConversionError& failure, const TLinkListReader& reader, const TPiece& piece);
};

// Reads a piece, on a worker: `reader` is continued after the lines before
// it. Several run at once, so what it uses must be made for that; what a
// read of the list throws it keeps in the outcome.
using TPieceWork = std::function<std::unique_ptr<TPieceOutcome>(TLinkListReader& reader, const TPiece& piece)>;

// The next step of the reading, in the list's order.
struct TPieceStep {
    // The next piece read; null when no piece holds the next lines, which
    // are then read one link at a time after line LinesBefore.
    std::unique_ptr<TPieceOutcome> Outcome;
    int64_t LinesBefore = 0;
};

class TListPieces {
public:
    // The pieces of the lines of `rest`, on reading.ThreadsToUse() threads.
    TListPieces(TListRest rest, const TPieceReading& reading, TPieceWork work);
    // Stops the workers, a piece under way read to its end.
    ~TListPieces();
    TListPieces(const TListPieces&) = delete;
    TListPieces& operator=(const TListPieces&) = delete;

    // Waits for the next piece in the list's order. Throws what a work threw
    // beside the list's own failures.
    TPieceStep Next();

    // The lines after line `line` as bytes: `line` is the LinesBefore of
    // the last step, or a line of the piece Next gave last at or after the
    // line before its first.
    std::unique_ptr<TByteSource> BytesAfterLine(int64_t line);
    // The reading one link at a time stands between two pairs before line
    // `line`: the pieces made from now on begin on lines of its parity.
    void AnchorLineAt(int64_t line);
    // Whether the next piece begins at line `line`, before which the reading
    // one link at a time stands between two pairs, the pieces that begin
    // before it dropped: Next then gives it, read as that reading would go
    // on from there.
    bool PieceBeginsAt(int64_t line);
    // Runs `use` while no read of the bytes is under way: for what the
    // bytes' source does on its own (a look ahead after a malformed pair).
    void AsideFromTheReading(const std::function<void()>& use);

private:
    struct TChunk;
    struct TTask;
    struct TPending;
    class TReadBlocks;
    class TPieceBytes;
    class TBytesFrom;

    void ReadOnOwnThread();
    void ReadBlock();
    void FindLineBreaks(const std::shared_ptr<TChunk>& chunk);
    // Takes the chunks whose line breaks are found, in order, into pieces;
    // with the lock held, which it lets go meanwhile.
    void TakeFoundChunks(std::unique_lock<std::mutex>& lock);
    void TakeChunk(const std::shared_ptr<TChunk>& chunk);
    void Dispatch(TPending& pending, uint64_t end, bool last, std::optional<ELinkConversionError> failure);
    // With the lock held.
    bool MayReadAhead() const;
    uint64_t HeldFrom() const;
    void ThrowReaderError() const;
    // Where the first piece not yet given begins, or may begin once made.
    uint64_t FirstPieceBegin() const;
    void ReleaseBefore(uint64_t offset);
    // The chunk that holds `offset`, reading on when none does yet, and the
    // end of its bytes that are the list's; null at the list's end.
    std::shared_ptr<TChunk> ChunkAt(uint64_t offset, uint64_t& end);

    std::unique_ptr<TByteSource> Bytes_;
    // Held by whoever reads the bytes or uses their source otherwise.
    std::mutex SourceLock_;
    TPieceReading Reading_;
    size_t Threads_;
    size_t Window_;
    size_t ReadSize_;
    TPieceWork Work_;
    std::shared_ptr<TReadBlocks> Blocks_;

    // Under Lock_, between the thread that reads, the workers and the run's
    // thread: what was read (the bytes; the end once known: the source's
    // end, its first failure, or the first Ctrl-Z; the failure there), every
    // chunk from the first still needed, and those whose line breaks are not
    // yet taken into pieces.
    mutable std::mutex Lock_;
    std::condition_variable Done_;    // a piece or a chunk's line breaks done, or the reading's end
    std::condition_variable MayRead_; // room in the window, or the reading to stop
    uint64_t ReadTo_ = 0;
    bool SourceDone_ = false;
    bool EndOfFileFound_ = false;
    std::optional<uint64_t> ListEnd_;
    std::optional<ELinkConversionError> ReadFailure_;
    std::exception_ptr ReaderError_;
    bool StopReading_ = false;
    bool Wanted_ = false; // a reading one link at a time waits for bytes past the window
    std::deque<std::shared_ptr<TChunk>> Held_;
    std::deque<std::shared_ptr<TChunk>> ToTake_;
    std::vector<std::unique_ptr<TStructuralIndex>> Indexes_; // for the line breaks

    // The run's thread's own: where the chunks taken leave the lines, and the pieces.
    int64_t LinesBefore_ = 0;
    bool LineBegins_ = true; // the chunks taken end with an LF, or are none
    int AnchorParity_ = 1;   // anchor lines' numbers are odd (1) or even (0)
    std::unique_ptr<TPending> Pending_;
    bool LastDispatched_ = false;
    std::deque<std::shared_ptr<TTask>> Pieces_;
    std::shared_ptr<TTask> Given_;
    // A pair longer than the window: bytes from here are read one link at a time.
    std::optional<uint64_t> SkippedFrom_;
    int64_t SkippedLinesBefore_ = 0;

    std::unique_ptr<TWorkerPool> Workers_;
    std::thread Reader_;
};

// The lines' warnings of a reading in pieces, gathered in the list's order:
// each piece's reader and each reading one link at a time warns of a lone
// CR of its own, of which only the first is the list's.
class TListWarnings {
public:
    // After a reading one link at a time that warned of a lone CR, or not.
    explicit TListWarnings(bool loneCarriageReturnWarned)
        : LoneCarriageReturnWarned_(loneCarriageReturnWarned)
    {
    }

    void Add(const std::vector<TInputWarning>& warnings);
    bool LoneCarriageReturnWarned() const { return LoneCarriageReturnWarned_; }
    const std::vector<TInputWarning>& All() const { return All_; }

private:
    std::vector<TInputWarning> All_;
    bool LoneCarriageReturnWarned_ = false;
};

// What a run or a check does with the pieces, on the calling thread.
class TPieceConsumer {
public:
    virtual ~TPieceConsumer() = default;
    // A piece's outcome, in the list's order; throws to end the reading.
    virtual void Take(TPieceOutcome& outcome) = 0;
    // Reads and takes one link of `reader` where no piece holds the lines;
    // false at the end of the links, throws to end the reading.
    virtual bool ReadOne(TLinkListReader& reader) = 0;
};

// Reads the whole list through `pieces`, handing the consumer each piece's
// outcome and each link read one at a time, in the list's order. The
// warnings of every reader go into `warnings`, also when the consumer throws.
void ReadInPieces(TListPieces& pieces, TPieceConsumer& consumer, TListWarnings& warnings);
