#include "conversion/pieces/ListPieces.h"

#include "conversion/lines/TextModeLines.h"
#include "conversion/pieces/WorkerPool.h"
#include "platform/ProcessorCount.h"
#include "platform/WorkerThread.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

size_t TPieceReading::ThreadsToUse() const
{
    return Threads > 0 ? Threads : UsableProcessors();
}

bool TPieceOutcome::EndsTheList(const ELinkConversionError& failure, const TLinkListReader& reader, const TPiece& piece)
{
    // Blank lines up to a piece's end are no list without a link when a
    // line after them holds one.
    if (failure.Kind() == TFailureKind::NoLinkInInput && !piece.Last) {
        End = TPieceEnd::InsidePair;
        KnownUpTo = piece.FirstLine - 1;
        return false;
    }
    End = TPieceEnd::ListEnded;
    KnownUpTo = reader.LastLine();
    Warnings = reader.Warnings();
    return true;
}

bool TPieceOutcome::SetEnd(const TLinkListReader& reader, const TPiece& piece, int64_t knownUpTo)
{
    if (piece.Last || reader.StoppedAtLongLine())
        End = TPieceEnd::ListEnded;
    else if (reader.BetweenPairs())
        End = TPieceEnd::BetweenPairs;
    else
        End = TPieceEnd::InsidePair;
    KnownUpTo = End == TPieceEnd::InsidePair ? knownUpTo : reader.LastLine();
    for (const TInputWarning& warning : reader.Warnings()) {
        if (End != TPieceEnd::InsidePair || warning.Line <= KnownUpTo)
            Warnings.push_back(warning);
    }
    return End == TPieceEnd::InsidePair;
}

// A chunk of the list's bytes: a stretch of a read block, and its line
// breaks once a worker has found them.
struct TListPieces::TChunk {
    std::shared_ptr<char[]> Block;
    const char* Bytes = nullptr;
    size_t Size = 0;
    uint64_t Offset = 0; // in the list
    TLineBreaks Breaks;
    bool Found = false; // under Lock_
};

// A piece handed to a worker, and what it was read into.
struct TListPieces::TTask {
    std::vector<std::shared_ptr<TChunk>> Chunks;
    uint64_t Begin = 0;
    uint64_t End = 0;
    TPiece Piece;
    std::optional<ELinkConversionError> EndFailure; // the list's read failure, at End
    std::atomic<bool> Dropped = false;
    // Under Lock_:
    bool Done = false;
    std::unique_ptr<TPieceOutcome> Outcome;
    std::exception_ptr Error;
};

// The piece whose end is not yet found.
struct TListPieces::TPending {
    uint64_t Begin = 0;
    int64_t FirstLine = 1;
    std::vector<std::shared_ptr<TChunk>> Chunks;
};

// Read blocks used again: a block freed by a worker goes back for the next
// read instead of to the system, whose fresh pages would each cost a fault.
class TListPieces::TReadBlocks : public std::enable_shared_from_this<TReadBlocks> {
public:
    explicit TReadBlocks(size_t size)
        : Size_(size)
    {
    }

    std::shared_ptr<char[]> Take()
    {
        std::unique_ptr<char[]> block;
        {
            std::lock_guard lock(Lock_);
            if (!Free_.empty()) {
                block = std::move(Free_.back());
                Free_.pop_back();
            }
        }
        if (!block)
            block = std::make_unique_for_overwrite<char[]>(Size_);
        return std::shared_ptr<char[]>(block.release(), [blocks = shared_from_this()](char* freed) {
            std::lock_guard lock(blocks->Lock_);
            blocks->Free_.emplace_back(freed);
        });
    }
    size_t Size() const { return Size_; }

private:
    size_t Size_;
    std::mutex Lock_;
    std::vector<std::unique_ptr<char[]>> Free_;
};

// A piece's bytes for its reader, and the list's read failure at its end.
class TListPieces::TPieceBytes final : public TByteSource {
public:
    explicit TPieceBytes(const TTask& task)
        : Task_(task)
        , At_(task.Begin)
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        while (Next_ < Task_.Chunks.size() && At_ >= Task_.Chunks[Next_]->Offset + Task_.Chunks[Next_]->Size)
            ++Next_;
        if (At_ >= Task_.End || Next_ == Task_.Chunks.size()) {
            if (Task_.EndFailure)
                throw *Task_.EndFailure;
            return 0;
        }
        const TChunk& chunk = *Task_.Chunks[Next_];
        size_t count = std::min<uint64_t>({ capacity, chunk.Offset + chunk.Size - At_, Task_.End - At_ });
        std::memcpy(buffer, chunk.Bytes + (At_ - chunk.Offset), count);
        At_ += count;
        return count;
    }

private:
    const TTask& Task_;
    uint64_t At_;
    size_t Next_ = 0;
};

// The list's bytes from an offset on, for the reading one link at a time:
// the chunks held, then those read for it.
class TListPieces::TBytesFrom final : public TByteSource {
public:
    TBytesFrom(TListPieces& pieces, uint64_t offset)
        : Pieces_(pieces)
        , At_(offset)
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        uint64_t end = 0;
        std::shared_ptr<TChunk> chunk = Pieces_.ChunkAt(At_, end);
        if (!chunk) {
            std::lock_guard lock(Pieces_.Lock_);
            if (Pieces_.ReadFailure_)
                throw *Pieces_.ReadFailure_;
            return 0;
        }
        size_t count = std::min<uint64_t>(capacity, end - At_);
        std::memcpy(buffer, chunk->Bytes + (At_ - chunk->Offset), count);
        At_ += count;
        // The bytes of the pieces to come stay: should the first of them
        // not fit the window, its lines are read one link at a time too.
        Pieces_.ReleaseBefore(std::min(At_, Pieces_.FirstPieceBegin()));
        return count;
    }

private:
    TListPieces& Pieces_;
    uint64_t At_;
};

TListPieces::TListPieces(TListRest rest, const TPieceReading& reading, TPieceWork work)
    : Bytes_(std::move(rest.Bytes))
    , Reading_(reading)
    , Threads_(reading.ThreadsToUse())
    , Work_(std::move(work))
{
    size_t chunk = std::max<size_t>(Reading_.ChunkSize, 1);
    Reading_.ChunkSize = chunk;
    // A piece runs from a chunk's first pair to the next chunk's: the window
    // holds two pairs at the cap besides a chunk at each end, and so a piece
    // being written, those converted behind it and one being read. More
    // read ahead is only more memory: the writing is what the pieces wait for.
    Window_ = Reading_.Window > 0 ? Reading_.Window : 4 * MaxLineLength + 2 * chunk;
    ReadSize_ = std::min(std::max<size_t>(chunk, 64 * 1024), Window_);
    Blocks_ = std::make_shared<TReadBlocks>(ReadSize_);
    LinesBefore_ = rest.Position.LinesBefore;
    // The bytes begin with the anchor line of the next pair.
    Pending_ = std::make_unique<TPending>();
    Pending_->FirstLine = LinesBefore_ + 1;
    AnchorParity_ = static_cast<int>(Pending_->FirstLine & 1);
    Workers_ = std::make_unique<TWorkerPool>(Threads_);
    if (Reading_.ReadOnOwnThread)
        Reader_ = StartWorkerThread([this] { ReadOnOwnThread(); });
}

TListPieces::~TListPieces()
{
    {
        std::lock_guard lock(Lock_);
        StopReading_ = true;
    }
    MayRead_.notify_all();
    if (Reader_.joinable())
        Reader_.join();
    Workers_.reset();
}

void TListPieces::AsideFromTheReading(const std::function<void()>& use)
{
    std::lock_guard source(SourceLock_);
    use();
}

// The list's reads ahead of the pieces, while the window has room: the run's
// thread then only writes, a regular file's reads never waiting for a writer.
void TListPieces::ReadOnOwnThread()
{
    try {
        std::unique_lock lock(Lock_);
        for (;;) {
            MayRead_.wait(lock, [&] { return StopReading_ || SourceDone_ || Wanted_ || ReadTo_ - HeldFrom() < Window_; });
            if (StopReading_ || SourceDone_)
                return;
            lock.unlock();
            ReadBlock();
            lock.lock();
        }
    } catch (...) {
        {
            std::lock_guard lock(Lock_);
            ReaderError_ = std::current_exception();
        }
        Done_.notify_all();
    }
}

// Fills one block as far as the source gives, its chunks held and waiting
// to be taken while the workers find their line breaks. Called without the
// lock, by the one thread that reads.
void TListPieces::ReadBlock()
{
    std::shared_ptr<char[]> block = Blocks_->Take();
    size_t filled = 0;
    bool done = false;
    std::optional<ELinkConversionError> failure;
    {
        std::lock_guard source(SourceLock_);
        try {
            while (filled < ReadSize_) {
                size_t count = Bytes_->Read(block.get() + filled, ReadSize_ - filled);
                if (count == 0) {
                    done = true;
                    break;
                }
                filled += count;
            }
        } catch (const ELinkConversionError& read) {
            failure = read;
            done = true;
        }
    }
    std::vector<std::shared_ptr<TChunk>> chunks;
    {
        std::lock_guard lock(Lock_);
        // A Ctrl-Z found meanwhile ended the list before these bytes.
        if (EndOfFileFound_)
            return;
        for (size_t at = 0; at < filled; at += Reading_.ChunkSize) {
            auto chunk = std::make_shared<TChunk>();
            chunk->Block = block;
            chunk->Bytes = block.get() + at;
            chunk->Size = std::min(Reading_.ChunkSize, filled - at);
            chunk->Offset = ReadTo_ + at;
            Held_.push_back(chunk);
            ToTake_.push_back(chunk);
            chunks.push_back(std::move(chunk));
        }
        ReadTo_ += filled;
        if (done) {
            SourceDone_ = true;
            ListEnd_ = ReadTo_;
            ReadFailure_ = std::move(failure);
        }
    }
    for (const std::shared_ptr<TChunk>& chunk : chunks)
        FindLineBreaks(chunk);
    if (done)
        Done_.notify_all();
}

void TListPieces::FindLineBreaks(const std::shared_ptr<TChunk>& chunk)
{
    Workers_->Post([this, chunk] {
        // An index made before serves again: a new one's room would be fresh
        // pages for every chunk. (Not one a thread: MinGW's thread-local
        // objects are destroyed after their memory is gone.)
        std::unique_ptr<TStructuralIndex> index;
        {
            std::lock_guard lock(Lock_);
            if (!Indexes_.empty()) {
                index = std::move(Indexes_.back());
                Indexes_.pop_back();
            }
        }
        if (!index)
            index = std::make_unique<TStructuralIndex>();
        TLineBreaks breaks = ::FindLineBreaks(chunk->Bytes, chunk->Size, *index);
        {
            std::lock_guard lock(Lock_);
            chunk->Breaks = breaks;
            chunk->Found = true;
            Indexes_.push_back(std::move(index));
        }
        Done_.notify_all();
    });
}

void TListPieces::TakeFoundChunks(std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        std::vector<std::shared_ptr<TChunk>> found;
        while (!ToTake_.empty() && ToTake_.front()->Found) {
            found.push_back(std::move(ToTake_.front()));
            ToTake_.pop_front();
        }
        if (found.empty())
            break;
        lock.unlock();
        for (const std::shared_ptr<TChunk>& chunk : found)
            TakeChunk(chunk);
        lock.lock();
    }
    if (SourceDone_ && ToTake_.empty() && !LastDispatched_) {
        LastDispatched_ = true;
        uint64_t end = *ListEnd_;
        std::optional<ELinkConversionError> failure = ReadFailure_;
        lock.unlock();
        if (Pending_)
            Dispatch(*Pending_, end, true, failure);
        Pending_.reset();
        lock.lock();
    }
}

void TListPieces::TakeChunk(const std::shared_ptr<TChunk>& chunk)
{
    const TChunk& taken = *chunk;
    // Found before a Ctrl-Z was taken: none of the list. (Only this thread
    // sets the list's end at a Ctrl-Z.)
    if (EndOfFileFound_ && taken.Offset >= *ListEnd_)
        return;
    const TLineBreaks& breaks = taken.Breaks;
    uint64_t limit = breaks.EndOfFile ? *breaks.EndOfFile : taken.Size;
    // The first line that begins in the chunk and is an anchor line.
    std::optional<std::pair<uint64_t, int64_t>> boundary;
    auto consider = [&](uint64_t at, int64_t line) {
        if (!boundary && at < limit && (line & 1) == AnchorParity_)
            boundary = { at, line };
    };
    if (LineBegins_)
        consider(0, LinesBefore_ + 1);
    for (int i = 0; i < 2; ++i) {
        if (breaks.FirstLineFeeds[i] != TLineBreaks::None)
            consider(uint64_t(breaks.FirstLineFeeds[i]) + 1, LinesBefore_ + 2 + i);
    }
    if (boundary) {
        uint64_t begin = taken.Offset + boundary->first;
        if (Pending_ && Pending_->Begin < begin) {
            if (boundary->first > 0)
                Pending_->Chunks.push_back(chunk);
            Dispatch(*Pending_, begin, false, std::nullopt);
            Pending_.reset();
        }
        if (!Pending_) {
            Pending_ = std::make_unique<TPending>();
            Pending_->Begin = begin;
            Pending_->FirstLine = boundary->second;
        }
    }
    if (Pending_)
        Pending_->Chunks.push_back(chunk);
    LinesBefore_ += static_cast<int64_t>(breaks.LineFeeds);
    if (!breaks.EndOfFile) {
        LineBegins_ = taken.Size > 0 && taken.Bytes[taken.Size - 1] == '\n';
        return;
    }
    // The input ends at its first Ctrl-Z: what was read after it is none of
    // the list, nor a failure to read it.
    {
        std::lock_guard lock(Lock_);
        ListEnd_ = taken.Offset + limit;
        SourceDone_ = true;
        EndOfFileFound_ = true;
        ReadFailure_.reset();
        ToTake_.clear();
        while (!Held_.empty() && Held_.back()->Offset > taken.Offset)
            Held_.pop_back();
    }
    MayRead_.notify_all();
}

void TListPieces::Dispatch(TPending& pending, uint64_t end, bool last, std::optional<ELinkConversionError> failure)
{
    auto task = std::make_shared<TTask>();
    task->Chunks = std::move(pending.Chunks);
    task->Begin = pending.Begin;
    task->End = end;
    task->Piece = { pending.FirstLine, end - pending.Begin, last };
    task->EndFailure = std::move(failure);
    Pieces_.push_back(task);
    Workers_->Post([this, task] {
        std::unique_ptr<TPieceOutcome> outcome;
        std::exception_ptr error;
        if (!task->Dropped) {
            try {
                TLinkListReader reader;
                reader.Continue(std::make_unique<TPieceBytes>(*task),
                    { .LinesBefore = task->Piece.FirstLine - 1, .PairsBefore = task->Piece.FirstLine > 1 });
                outcome = Work_(reader, task->Piece);
            } catch (...) {
                error = std::current_exception();
            }
        }
        {
            std::lock_guard lock(Lock_);
            task->Outcome = std::move(outcome);
            task->Error = error;
            task->Done = true;
        }
        Done_.notify_all();
    });
}

uint64_t TListPieces::FirstPieceBegin() const
{
    if (!Pieces_.empty())
        return Pieces_.front()->Begin;
    if (Pending_)
        return Pending_->Begin;
    // The next to be made begins in a chunk not yet taken.
    std::lock_guard lock(Lock_);
    return ToTake_.empty() ? ReadTo_ : ToTake_.front()->Offset;
}

uint64_t TListPieces::HeldFrom() const
{
    return Held_.empty() ? ReadTo_ : Held_.front()->Offset;
}

bool TListPieces::MayReadAhead() const
{
    return !SourceDone_ && ReadTo_ - HeldFrom() < Window_;
}

void TListPieces::ReleaseBefore(uint64_t offset)
{
    {
        std::lock_guard lock(Lock_);
        while (!Held_.empty() && Held_.front()->Offset + Held_.front()->Size <= offset)
            Held_.pop_front();
    }
    MayRead_.notify_all();
}

void TListPieces::ThrowReaderError() const
{
    if (ReaderError_) [[unlikely]]
        std::rethrow_exception(ReaderError_);
}

TPieceStep TListPieces::Next()
{
    std::unique_lock lock(Lock_);
    for (;;) {
        ThrowReaderError();
        TakeFoundChunks(lock);
        if (!Pieces_.empty() && Pieces_.front()->Done) {
            std::shared_ptr<TTask> task = std::move(Pieces_.front());
            Pieces_.pop_front();
            lock.unlock();
            if (task->Error)
                std::rethrow_exception(task->Error);
            if (!task->Outcome)
                throw std::logic_error("a piece given was dropped");
            ReleaseBefore(task->Begin);
            Given_ = task;
            return { std::move(task->Outcome), 0 };
        }
        if (Pieces_.empty() && !Pending_)
            throw std::logic_error("a piece asked for where none begins");
        if (Pieces_.empty() && ToTake_.empty() && !SourceDone_ && !MayReadAhead()) {
            // The window holds no end of the pending piece: its lines are
            // read one link at a time, and pieces begin again after them.
            SkippedFrom_ = Pending_->Begin;
            SkippedLinesBefore_ = Pending_->FirstLine - 1;
            Pending_.reset();
            return { nullptr, SkippedLinesBefore_ };
        }
        if (!Reader_.joinable() && MayReadAhead()) {
            lock.unlock();
            ReadBlock();
            lock.lock();
            continue;
        }
        Done_.wait(lock, [&] {
            return (!Pieces_.empty() && Pieces_.front()->Done) || (!ToTake_.empty() && ToTake_.front()->Found)
                || ReaderError_ || (ToTake_.empty() && ((SourceDone_ && !LastDispatched_) || (Pieces_.empty() && !MayReadAhead())));
        });
    }
}

std::shared_ptr<TListPieces::TChunk> TListPieces::ChunkAt(uint64_t offset, uint64_t& end)
{
    std::unique_lock lock(Lock_);
    for (;;) {
        ThrowReaderError();
        if (ListEnd_ && offset >= *ListEnd_)
            return nullptr;
        // The held chunks follow one another: the last that begins at or before the offset.
        auto after = std::upper_bound(Held_.begin(), Held_.end(), offset,
            [](uint64_t at, const std::shared_ptr<TChunk>& chunk) { return at < chunk->Offset; });
        if (after != Held_.begin() && offset < (*std::prev(after))->Offset + (*std::prev(after))->Size) {
            const std::shared_ptr<TChunk>& chunk = *std::prev(after);
            end = chunk->Offset + chunk->Size;
            if (ListEnd_)
                end = std::min(end, *ListEnd_);
            return chunk;
        }
        if (SourceDone_)
            return nullptr;
        if (Reader_.joinable()) {
            // Past the window if need be: the reading one link at a time
            // goes on through a pair longer than it.
            Wanted_ = true;
            MayRead_.notify_all();
            Done_.wait(lock, [&] { return ReadTo_ > offset || SourceDone_ || ReaderError_; });
            Wanted_ = false;
        } else {
            lock.unlock();
            ReadBlock();
            lock.lock();
        }
        // Pieces go on being made of what is read, for the reading one link
        // at a time to give way to.
        TakeFoundChunks(lock);
    }
}

std::unique_ptr<TByteSource> TListPieces::BytesAfterLine(int64_t line)
{
    uint64_t offset = 0;
    if (SkippedFrom_ && line == SkippedLinesBefore_) {
        offset = *SkippedFrom_;
    } else {
        const TTask& piece = *Given_;
        offset = piece.Begin;
        int64_t lineFeeds = line - (piece.Piece.FirstLine - 1);
        for (const std::shared_ptr<TChunk>& chunk : piece.Chunks) {
            while (lineFeeds > 0 && offset < chunk->Offset + chunk->Size) {
                const char* from = chunk->Bytes + std::max(offset, chunk->Offset) - chunk->Offset;
                const char* end = chunk->Bytes + chunk->Size;
                const char* lineFeed = static_cast<const char*>(std::memchr(from, '\n', end - from));
                if (!lineFeed) {
                    offset = chunk->Offset + chunk->Size;
                    break;
                }
                offset = chunk->Offset + (lineFeed - chunk->Bytes) + 1;
                --lineFeeds;
            }
        }
    }
    SkippedFrom_.reset();
    return std::make_unique<TBytesFrom>(*this, offset);
}

void TListPieces::AnchorLineAt(int64_t line)
{
    AnchorParity_ = static_cast<int>(line & 1);
}

bool TListPieces::PieceBeginsAt(int64_t line)
{
    // Asked at every pair read one link at a time: the chunks found since
    // are taken into pieces only once the pieces made lie behind.
    for (bool taken = false;; taken = true) {
        while (!Pieces_.empty() && Pieces_.front()->Piece.FirstLine < line) {
            Pieces_.front()->Dropped = true;
            Pieces_.pop_front();
        }
        if (!Pieces_.empty())
            return Pieces_.front()->Piece.FirstLine == line;
        if (Pending_ && Pending_->FirstLine >= line)
            return Pending_->FirstLine == line;
        if (taken) {
            Pending_.reset();
            return false;
        }
        std::unique_lock lock(Lock_);
        TakeFoundChunks(lock);
    }
}

void TListWarnings::Add(const std::vector<TInputWarning>& warnings)
{
    for (const TInputWarning& warning : warnings) {
        if (warning.Kind == TInputWarningKind::LoneCarriageReturn && std::exchange(LoneCarriageReturnWarned_, true))
            continue;
        All_.push_back(warning);
    }
}

void ReadInPieces(TListPieces& pieces, TPieceConsumer& consumer, TListWarnings& warnings)
{
    for (;;) {
        TPieceStep step = pieces.Next();
        int64_t after = step.LinesBefore;
        if (step.Outcome) {
            TPieceOutcome& outcome = *step.Outcome;
            warnings.Add(outcome.Warnings);
            consumer.Take(outcome);
            if (outcome.End == TPieceEnd::ListEnded)
                return;
            if (outcome.End == TPieceEnd::BetweenPairs)
                continue;
            after = outcome.KnownUpTo;
        }
        TLinkListReader reader;
        reader.Continue(pieces.BytesAfterLine(after),
            { .LinesBefore = after, .PairsBefore = after > 0,
                .LoneCarriageReturnWarned = warnings.LoneCarriageReturnWarned() });
        bool backToPieces = false;
        try {
            while (consumer.ReadOne(reader)) {
                if (!reader.BetweenPairs() || reader.StoppedAtLongLine())
                    continue;
                pieces.AnchorLineAt(reader.LastLine() + 1);
                if (pieces.PieceBeginsAt(reader.LastLine() + 1)) {
                    backToPieces = true;
                    break;
                }
            }
        } catch (...) {
            warnings.Add(reader.Warnings());
            throw;
        }
        warnings.Add(reader.Warnings());
        if (!backToPieces)
            return;
    }
}
