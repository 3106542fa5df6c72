#include "directory/WrittenRecords.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

uint64_t RecordLineHash(std::string_view line)
{
    return XXH3_64bits(line.data(), line.size());
}

TRecordingSink::TRecordingSink(std::unique_ptr<TByteSink> sink, TWrittenRecords& written)
    : Sink_(std::move(sink))
    , Written_(written)
{
}

void TRecordingSink::Append(std::string_view block, TBlockStart start)
{
    const uint64_t before = Sink_->BytesAppended();
    try {
        Sink_->Append(block, start);
    } catch (...) {
        // The whole lines that went in before the failure, should they stay.
        Failed_ = true;
        Note(block.substr(0, static_cast<size_t>(Sink_->BytesAppended() - before)));
        Written_.Bytes = Sink_->BytesAppended();
        throw;
    }
    Note(block);
    Written_.Bytes = Sink_->BytesAppended();
}

void TRecordingSink::Note(std::string_view lines)
{
    for (size_t from = 0; from < lines.size();) {
        size_t end = lines.find('\n', from);
        if (end == std::string_view::npos)
            return;
        std::string_view line = lines.substr(from, end - from);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        Written_.Lines.push_back(RecordLineHash(line));
        from = end + 1;
    }
}

void TRecordingSink::Close()
{
    if (Failed_) {
        try {
            Sink_->TakeBackAll();
            Written_.TakenBack = true;
            Written_.Lines.clear();
            Written_.Bytes = 0;
        } catch (const std::exception& failure) {
            Written_.TakeBackFailure = failure.what();
        }
    }
    Sink_->Close();
}
