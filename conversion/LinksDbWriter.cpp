#include "LinksDbWriter.h"

#include "AppendFile.h"

#include <utility>

std::string FormatRecordLine(int32_t number, const TLinkRecord& record, const TRunSettings& settings)
{
    std::string line;
    TRecordLineFormat(settings).Append(line, number, record);
    return line;
}

TLinksDbWriter::TLinksDbWriter() = default;

TLinksDbWriter::~TLinksDbWriter() = default;

void TLinksDbWriter::Open(const std::string& path)
{
    try {
        Open(TAppendFile::Open(path));
    } catch (const ELinkConversionError& failure) {
        OpenFailure_ = failure;
    }
}

void TLinksDbWriter::Open(std::unique_ptr<TByteSink> sink)
{
    Sink_ = std::move(sink);
    FirstBlock_ = true;
    Buffer_.reserve(BufferSize + 4096);
}

void TLinksDbWriter::ThrowIfUnopened() const
{
    if (Sink_)
        return;
    if (OpenFailure_)
        throw *OpenFailure_;
    throw ELinkConversionError(TFailureKind::DbNotOpened);
}

void TLinksDbWriter::WriteRecord(int32_t number, const TLinkRecord& record, const TRunSettings& settings)
{
    ThrowIfUnopened();
    if (!Format_ || !Format_->IsFor(settings))
        Format_.emplace(settings);
    // The line's one LF is its end: text mode writes it as CR LF.
    Format_->Append(Buffer_, number, record);
    Buffer_.back() = '\r';
    Buffer_ += '\n';
    if (Buffer_.size() >= BufferSize)
        Flush();
}

void TLinksDbWriter::Flush()
{
    try {
        // The first block is looked at against the file's end as it is when it
        // goes in, so no record is joined to a last line without its break.
        Sink_->Append(Buffer_, std::exchange(FirstBlock_, false) ? TBlockStart::OnNewLine : TBlockStart::AsIs);
    } catch (...) {
        // What did not reach the file stays out of it: a later write would
        // leave a gap between records.
        Buffer_.clear();
        Sink_.reset();
        throw;
    }
    Buffer_.clear();
}

void TLinksDbWriter::Close()
{
    if (!Sink_)
        return;
    if (!Buffer_.empty())
        Flush();
    std::unique_ptr<TByteSink> sink = std::move(Sink_);
    sink->Close();
}
