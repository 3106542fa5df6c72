#include "conversion/pieces/RecordPieces.h"

#include <mutex>

class TRecordBufferStore {
public:
    std::unique_ptr<TRecordPieceBuffers> Take(size_t room)
    {
        {
            std::lock_guard lock(Lock_);
            if (!Free_.empty()) {
                std::unique_ptr<TRecordPieceBuffers> buffers = std::move(Free_.back());
                Free_.pop_back();
                return buffers;
            }
        }
        return std::make_unique<TRecordPieceBuffers>(room);
    }

    void Give(std::unique_ptr<TRecordPieceBuffers> buffers)
    {
        buffers->Lines.Clear();
        buffers->LineEnds.clear();
        buffers->Log.clear();
        buffers->LogEnds.clear();
        std::lock_guard lock(Lock_);
        Free_.push_back(std::move(buffers));
    }

private:
    std::mutex Lock_;
    std::vector<std::unique_ptr<TRecordPieceBuffers>> Free_;
};

TRecordPiece::TRecordPiece(std::shared_ptr<TRecordBufferStore> store, size_t room)
    : Store_(std::move(store))
    , Buffers_(Store_->Take(room))
{
}

TRecordPiece::~TRecordPiece()
{
    Store_->Give(std::move(Buffers_));
}

namespace {

// Where the piece's reader stood between pairs last, and what was made by then.
struct TKnown {
    int64_t Line = 0;
    size_t Lines = 0;
    size_t Records = 0;
    size_t Log = 0;
};

}

TPieceWork RecordPieceWork(
    const TLinksDbWriter& writer, int32_t numberBefore, int64_t linesBefore, const TLinkLogWords* words)
{
    const TLinkLogWords* logWords = words && words->LogsLinks() ? words : nullptr;
    auto store = std::make_shared<TRecordBufferStore>();
    return [&writer, numberBefore, linesBefore, logWords, store](TLinkListReader& reader, const TPiece& piece) {
        // Records are longer than their pairs by the fixed text of the line.
        auto outcome = std::make_unique<TRecordPiece>(store, piece.Size + piece.Size / 2 + 64 * 1024);
        TRecordPieceBuffers& made = outcome->Buffers();
        if (logWords)
            made.Log.reserve(piece.Size + 4096);
        // The counter wraps from the largest number to the least, as the run's does.
        uint32_t number
            = static_cast<uint32_t>(numberBefore) + static_cast<uint32_t>((piece.FirstLine - 1 - linesBefore) / 2);
        TKnown known { piece.FirstLine - 1 };
        TLinkText link;
        try {
            while (!reader.AtEnd()) {
                if (!reader.ReadLink(link))
                    break;
                ++number;
                made.Lines.SetEnd(
                    writer.WriteRecordLine(made.Lines.Reserve(writer.RecordRoom(link)), static_cast<int32_t>(number), link));
                made.LineEnds.push_back(static_cast<uint32_t>(made.Lines.Size()));
                if (logWords) {
                    logWords->Append(made.Log, link);
                    made.LogEnds.push_back(static_cast<uint32_t>(made.Log.size()));
                }
                if (reader.BetweenPairs())
                    known = { reader.LastLine(), made.Lines.Size(), made.LineEnds.size(), made.Log.size() };
            }
        } catch (const ELinkConversionError& failure) {
            if (outcome->EndsTheList(failure, reader, piece))
                outcome->Failure = failure;
            return std::unique_ptr<TPieceOutcome>(std::move(outcome));
        }
        if (outcome->SetEnd(reader, piece, known.Line)) {
            made.Lines.CutTo(known.Lines);
            made.LineEnds.resize(known.Records);
            made.Log.resize(known.Log);
            if (logWords)
                made.LogEnds.resize(known.Records);
        }
        return std::unique_ptr<TPieceOutcome>(std::move(outcome));
    };
}
