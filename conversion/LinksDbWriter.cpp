#include "LinksDbWriter.h"

#include "AppendFile.h"

#include <charconv>
#include <utility>

namespace {

bool IsEscaped(char c)
{
    return c == '|' || c == '\n' || c == '\r';
}

void AppendEscaped(std::string& out, std::string_view value)
{
    size_t runStart = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (!IsEscaped(c))
            continue;
        out.append(value.substr(runStart, i - runStart));
        if (c == '|')
            out += "~~";
        else if (c == '\n')
            out += "``";
        runStart = i + 1;
    }
    out.append(value.substr(runStart));
}

void AppendField(std::string& out, std::string_view value)
{
    AppendEscaped(out, value);
    out += '|';
}

}

void AppendRecordLine(std::string& out, int32_t number, const TLinkRecord& record, const TRunSettings& settings)
{
    char digits[16];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, end);
    out += '|';
    AppendField(out, record.Title);
    AppendField(out, record.Url);
    AppendField(out, settings.EntryDate);
    AppendField(out, settings.Category);
    out += '|';
    AppendField(out, record.Description);
    out += '|';
    AppendField(out, settings.ContactName);
    AppendField(out, settings.ContactEmail);
    out += "0|No|No|0|0|Yes||No\n";
}

std::string FormatRecordLine(int32_t number, const TLinkRecord& record, const TRunSettings& settings)
{
    std::string line;
    AppendRecordLine(line, number, record, settings);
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
    LineBreakOwed_ = Sink_->EndsInsideLine();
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
    if (std::exchange(LineBreakOwed_, false))
        Buffer_ += "\r\n";
    // The line's one LF is its end: text mode writes it as CR LF.
    AppendRecordLine(Buffer_, number, record, settings);
    Buffer_.back() = '\r';
    Buffer_ += '\n';
    if (Buffer_.size() >= BufferSize)
        Flush();
}

void TLinksDbWriter::Flush()
{
    try {
        Sink_->Append(Buffer_);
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
