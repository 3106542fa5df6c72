#include "conversion/run/RunConversion.h"

#include "conversion/lines/InputSource.h"
#include "conversion/pieces/ListPieces.h"
#include "conversion/pieces/RecordPieces.h"
#include "conversion/records/LinksDbSink.h"
#include "conversion/records/LinksDbWriter.h"
#include "conversion/records/RecordLineFormat.h"
#include "platform/Translation.h"

#include <utility>

std::unique_ptr<TByteSource> OpenRunInput(const TRunRequest& request)
{
    TFileSystem& files = *request.FileSystem;
    return TInputSource::Open([&] {
        return request.InputPath == StandardInputPath ? files.OpenStandardInput()
                                                      : files.OpenToRead(request.InputPath, TFileKinds::Any);
    });
}

TPieceReading PieceReadingFor(const TRunRequest& request, const TLinkSource& source)
{
    TPieceReading reading = request.Pieces;
    if (request.InputPath == StandardInputPath)
        return reading;
    TPathLook look = request.FileSystem->LookAtPath(request.InputPath);
    std::optional<TFileIdentity> read = source.Identity();
    reading.ReadOnOwnThread = look.Kind == TPathKind::Regular && look.Identity && read && *look.Identity == *read;
    return reading;
}

namespace {

// The failure in flight, for a catch block.
TRunFailure CurrentFailure()
{
    try {
        throw;
    } catch (const ELinkConversionError& failure) {
        return { failure.Kind(), failure.what(), failure.Line() };
    } catch (const std::exception& failure) {
        return { std::nullopt, failure.what(), 0 };
    } catch (...) {
        return { std::nullopt, _("unknown failure"), 0 };
    }
}

// A list converted into itself would read its own new records back.
void RefuseSameFile(const TLinkSource& reader, const TLinksDbWriter& writer)
{
    std::optional<TFileIdentity> input = reader.Identity();
    if (input && input == writer.Identity())
        throw ELinkConversionError(TFailureKind::InputIsLinksDb);
}

// The counter raised by one, wrapping from the largest number to the least.
int32_t NextRecordNumber(int32_t number)
{
    return static_cast<int32_t>(static_cast<uint32_t>(number) + 1u);
}

// The counter's value after `count` raises from `first` minus one.
int32_t NumberAfter(int32_t first, int64_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(count - 1));
}

// The pieces' records into links.db and their log to the front end, in
// the list's order, and the links read one at a time between them as a run
// reads every link.
class TRunOfPieces final : public TPieceConsumer {
public:
    TRunOfPieces(TListPieces& pieces, TLinkSource& source, TLinksDbWriter& writer, TRunEvents& events, int32_t counter,
        bool logs)
        : Pieces_(pieces)
        , Source_(source)
        , Writer_(writer)
        , Events_(events)
        , Counter_(counter)
        , Logs_(logs)
    {
    }

    void Take(TPieceOutcome& outcome) override
    {
        auto& piece = static_cast<TRecordPiece&>(outcome);
        const TRecordPieceBuffers& made = piece.Buffers();
        size_t logged = 0;
        Writer_.WriteRecordLines(made.Lines.Bytes(), made.LineEnds, [&](size_t read) {
            if (!Logs_ || read <= logged)
                return;
            size_t from = logged > 0 ? made.LogEnds[logged - 1] : 0;
            Events_.LinksLogged(std::string_view(made.Log).substr(from, made.LogEnds[read - 1] - from));
            logged = read;
        });
        Counter_ = static_cast<int32_t>(static_cast<uint32_t>(Counter_) + static_cast<uint32_t>(made.LineEnds.size()));
        if (piece.Failure) {
            ReadingFailed();
            throw *piece.Failure;
        }
    }

    bool ReadOne(TLinkListReader& reader) override
    {
        try {
            if (reader.AtEnd() || !reader.ReadLink(Link_))
                return false;
        } catch (const ELinkConversionError&) {
            ReadingFailed();
            throw;
        }
        Counter_ = NextRecordNumber(Counter_);
        Events_.LinkRead(Link_);
        Writer_.WriteRecord(Counter_, Link_);
        return true;
    }

private:
    // Once, as the source's own look at a failure is once.
    void ReadingFailed()
    {
        if (!std::exchange(ReadingFailedTold_, true))
            Pieces_.AsideFromTheReading([this] { Source_.ReadingFailed(); });
    }

    TListPieces& Pieces_;
    TLinkSource& Source_;
    TLinksDbWriter& Writer_;
    TRunEvents& Events_;
    int32_t Counter_;
    bool Logs_;
    TLinkText Link_;
    bool ReadingFailedTold_ = false;
};

// Whether the plan and the front end let the run read a long list in
// pieces, and there are threads to read them on.
bool MayReadInPieces(const TRunRequest& request, const TRunPlan& plan, const TRunEvents& events)
{
    return plan.MayReadInPieces() && events.LogWords() && request.Pieces.ThreadsToUse() > 1;
}

// The links of the list's rest read in pieces, numbered on after `counter`.
void WriteInPieces(TListRest rest, const TPieceReading& reading, TRunEvents& events, TLinkSource& reader,
    TLinksDbWriter& writer, int32_t counter)
{
    const TLinkLogWords& words = *events.LogWords();
    TListWarnings warnings(rest.Position.LoneCarriageReturnWarned);
    int64_t linesBefore = rest.Position.LinesBefore;
    TListPieces pieces(std::move(rest), reading, RecordPieceWork(writer, counter, linesBefore, &words));
    TRunOfPieces run(pieces, reader, writer, events, counter, words.LogsLinks());
    try {
        ReadInPieces(pieces, run, warnings);
    } catch (...) {
        reader.AddListWarnings(warnings.All());
        throw;
    }
    reader.AddListWarnings(warnings.All());
}

}

void RunConversion(const TRunRequest& request, TRunPlan& plan, TRunEvents& events)
{
    events.Started();

    TRunSummary summary;
    std::unique_ptr<TLinkSource> source = request.MakeLinkSource();
    TLinkSource& reader = *source;
    TLinksDbWriter writer(TRecordLineFormat(plan.Layout(), request.Values, plan.LinkValues()), request.LineEnd);
    TLinkText link;
    try {
        plan.Begin();
        reader.Open([&] { return OpenRunInput(request); });
        writer.Open(LinksDbOpener([&](TMissingFile missing, TTurns turns) { return plan.OpenLinksDb(request, missing, turns); }),
            plan.Turns());
        RefuseSameFile(reader, writer);
        int32_t counter = plan.NumberBeforeFirst(writer);
        summary.FirstNumber = NextRecordNumber(counter);
        // A long list's rest is read in pieces, once a stretch of it read one
        // link at a time shows it long enough to pay for the threads.
        bool inPieces = MayReadInPieces(request, plan, events);
        while (!reader.AtEnd()) {
            if (inPieces && reader.ListBytesRead() >= request.Pieces.PiecesFrom) [[unlikely]] {
                TPieceReading reading = PieceReadingFor(request, reader);
                std::optional<TListRest> rest = reader.TakeListRest();
                if (rest) {
                    WriteInPieces(std::move(*rest), reading, events, reader, writer, counter);
                    break;
                }
                inPieces = false;
            }
            if (!reader.ReadLink(link))
                break;
            if (!plan.Takes(link))
                continue;
            counter = NextRecordNumber(counter);
            events.LinkRead(link);
            writer.WriteRecord(counter, link);
        }
        reader.Close();
        writer.Close();
    } catch (...) {
        summary.Failure = CurrentFailure();
        reader.Close();
        try {
            writer.Close();
        } catch (...) {
            // The failure that ended the run is the one reported; the writer
            // has kept the file at whole records either way.
        }
    }
    summary.RecordsWritten = writer.RecordsAppended();
    summary.LastNumber = NumberAfter(summary.FirstNumber, summary.RecordsWritten);
    summary.Warnings = reader.Warnings();
    summary.LeftOut = reader.LeftOut();
    plan.End(summary);
    if (summary.Succeeded())
        events.Succeeded(summary);
    else
        events.Failed(summary);
}
