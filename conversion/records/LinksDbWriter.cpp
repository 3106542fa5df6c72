#include "conversion/records/LinksDbWriter.h"

#include "conversion/records/RecordNumbers.h"
#include "platform/Translation.h"

#include <algorithm>
#include <utility>

TLinksDbWriter::TLinksDbWriter(TRecordLineFormat format, TLineEnd lineEnd)
    : Format_(std::move(format))
    , LineEnd_(lineEnd)
    , Buffer_(BufferSize + 4096)
{
}

TLinksDbWriter::~TLinksDbWriter() = default;

void TLinksDbWriter::Open(const TSinkOpener& opener, TTurns turns)
{
    try {
        TMissingFile missing = turns == TTurns::WholeUse ? TMissingFile::Create : TMissingFile::LeaveMissing;
        if (std::unique_ptr<TByteSink> sink = opener(missing, turns))
            Open(std::move(sink));
        else
            OpenerOfMissing_ = opener;
    } catch (const ELinkConversionError& failure) {
        OpenFailure_ = failure;
    }
}

void TLinksDbWriter::Open(std::unique_ptr<TByteSink> sink)
{
    Sink_ = std::move(sink);
    FirstBlock_ = true;
}

void TLinksDbWriter::EnsureOpened()
{
    if (Sink_)
        return;
    if (TSinkOpener opener = std::exchange(OpenerOfMissing_, nullptr)) {
        try {
            Open(opener(TMissingFile::Create, TTurns::PerBlock));
            return;
        } catch (const ELinkConversionError& failure) {
            OpenFailure_ = failure;
        }
    }
    if (OpenFailure_)
        throw *OpenFailure_;
    throw ELinkConversionError(TFailureKind::DbNotOpened);
}

int32_t TLinksDbWriter::LargestRecordNumber(size_t idColumn)
{
    if (!Sink_ && OpenerOfMissing_)
        return 0;
    EnsureOpened();
    return ::LargestRecordNumber(*Sink_->ReadFromStart(), idColumn);
}

std::optional<TFileIdentity> TLinksDbWriter::Identity() const
{
    return Sink_ ? Sink_->Identity() : std::nullopt;
}

void TLinksDbWriter::WriteRecord(int32_t number, const TLinkText& link)
{
    if (!Sink_) [[unlikely]]
        EnsureOpened();
    // Room for the CR that the line end may add.
    char* end = Format_.Write(Buffer_.Reserve(Format_.Room(link) + 1), number, link);
    Buffer_.SetEnd(WithLineEnd(end));
    ++RecordsBuffered_;
    if (Buffer_.Size() >= BufferSize)
        Flush();
}

// The line's one LF is its end, which text mode writes as CR LF.
char* TLinksDbWriter::WithLineEnd(char* lineEnd) const
{
    if (LineEnd_ == TLineEnd::Lf)
        return lineEnd;
    lineEnd[-1] = '\r';
    *lineEnd = '\n';
    return lineEnd + 1;
}

void TLinksDbWriter::Flush()
{
    AppendBlock(Buffer_.Bytes(), RecordsBuffered_);
}

void TLinksDbWriter::AppendBlock(std::string_view block, int64_t records)
{
    uint64_t appendedBefore = Sink_->BytesAppended();
    try {
        // The first block is looked at against the file's end as it is when it
        // goes in, so no record is joined to a last line without its break.
        Sink_->Append(block, std::exchange(FirstBlock_, false) ? TBlockStart::OnNewLine : TBlockStart::AsIs);
    } catch (...) {
        // The block's first records may have gone in, each line whole.
        size_t kept = std::min<uint64_t>(Sink_->BytesAppended() - appendedBefore, block.size());
        RecordsAppended_ += std::count(block.begin(), block.begin() + kept, '\n');
        // What did not reach the file stays out of it: a later write would
        // leave a gap between records.
        Buffer_.Clear();
        RecordsBuffered_ = 0;
        CloseAfterFailure();
        throw;
    }
    RecordsAppended_ += records;
    Buffer_.Clear();
    RecordsBuffered_ = 0;
}

void TLinksDbWriter::WriteRecordLines(
    std::string_view lines, std::span<const uint32_t> ends, const std::function<void(size_t)>& read)
{
    if (ends.empty())
        return;
    if (!Sink_) [[unlikely]] {
        read(1);
        EnsureOpened();
    }
    size_t at = 0;   // the bytes of `lines` in blocks or the buffer
    size_t done = 0; // the records
    while (done < ends.size()) {
        // WriteRecord's block ends with the record that brings the buffer to
        // BufferSize bytes or more.
        size_t room = BufferSize - Buffer_.Size();
        auto filling = std::lower_bound(ends.begin() + done, ends.end(), at + room);
        if (filling == ends.end()) {
            Buffer_.Append(lines.substr(at));
            RecordsBuffered_ += static_cast<int64_t>(ends.size() - done);
            break;
        }
        size_t count = static_cast<size_t>(filling - ends.begin()) + 1;
        size_t end = *filling;
        read(count);
        if (Buffer_.Empty()) {
            AppendBlock(lines.substr(at, end - at), static_cast<int64_t>(count - done));
        } else {
            Buffer_.Append(lines.substr(at, end - at));
            RecordsBuffered_ += static_cast<int64_t>(count - done);
            Flush();
        }
        at = end;
        done = count;
    }
    read(ends.size());
}

void TLinksDbWriter::CloseAfterFailure()
{
    std::unique_ptr<TByteSink> sink = std::move(Sink_);
    try {
        // Removes a file this writer created and could not write to.
        sink->Close();
    } catch (const ELinkConversionError&) {
        // The failure of the block is the one to report.
    }
}

void TLinksDbWriter::Close()
{
    if (!Sink_)
        return;
    if (!Buffer_.Empty())
        Flush();
    std::unique_ptr<TByteSink> sink = std::move(Sink_);
    try {
        sink->Close();
    } catch (const ELinkConversionError& failure) {
        if (failure.Kind() == TFailureKind::DbReplaced)
            ThrowReplaced();
        throw;
    }
}

void TLinksDbWriter::ThrowReplaced()
{
    // The records went to a file that is links.db no more: none is in it.
    int64_t lost = std::exchange(RecordsAppended_, 0);
    throw ELinkConversionError(TFailureKind::DbReplaced,
        Substitute(P_("%1 record went to the file it replaced, none is in it: run the same command again",
                       "%1 records went to the file it replaced, none is in it: run the same command again", lost),
            { std::to_string(lost) }));
}
