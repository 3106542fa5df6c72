#include "LinkListReader.h"

#include "InputFile.h"
#include "LinkExtraction.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr char EndOfFileByte = 0x1A;

// Drops every CR of the bytes in place and returns how many remain.
size_t DropCarriageReturns(char* bytes, size_t count)
{
    char* end = bytes + count;
    char* out = static_cast<char*>(std::memchr(bytes, '\r', count));
    if (!out)
        return count;
    for (const char* in = out + 1; in < end;) {
        const char* next = static_cast<const char*>(std::memchr(in, '\r', end - in));
        const char* stop = next ? next : end;
        std::memmove(out, in, stop - in);
        out += stop - in;
        in = stop + 1;
    }
    return out - bytes;
}

bool IsBlank(const std::string& line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

}

TLinkListReader::TLinkListReader() = default;
TLinkListReader::~TLinkListReader() = default;

void TLinkListReader::Open(const std::string& path)
{
    try {
        Open(TInputFile::Open(path));
    } catch (const ELinkConversionError& failure) {
        OpenFailure_ = failure;
    }
}

void TLinkListReader::Open(std::unique_ptr<TByteSource> source)
{
    Source_ = std::move(source);
    Buffer_ = std::make_unique<char[]>(BufferSize);
    CurrentLine_.reserve(4096);
}

void TLinkListReader::ThrowIfUnopened() const
{
    if (Source_)
        return;
    if (OpenFailure_)
        throw *OpenFailure_;
    throw ELinkConversionError(TFailureKind::InputNotOpened);
}

bool TLinkListReader::AtEnd() const
{
    ThrowIfUnopened();
    return AtEnd_;
}

void TLinkListReader::Close()
{
    Source_.reset();
    Buffer_.reset();
}

bool TLinkListReader::FillBuffer(int64_t lineBeingRead)
{
    while (!SourceExhausted_) {
        size_t count = 0;
        try {
            count = Source_->Read(Buffer_.get(), BufferSize);
        } catch (ELinkConversionError& failure) {
            failure.SetLine(lineBeingRead);
            throw;
        }
        if (count == 0) {
            SourceExhausted_ = true;
            break;
        }
        if (const void* end = std::memchr(Buffer_.get(), EndOfFileByte, count)) {
            count = static_cast<const char*>(end) - Buffer_.get();
            SourceExhausted_ = true;
        }
        count = DropCarriageReturns(Buffer_.get(), count);
        if (count > 0) {
            Begin_ = 0;
            End_ = count;
            return true;
        }
    }
    return false;
}

void TLinkListReader::TakeLineBytes(const char* bytes, size_t count)
{
    size_t room = MaxLineLength + 1 - std::min(CurrentLine_.size(), MaxLineLength + 1);
    if (count > room)
        CurrentLineTooLong_ = true;
    CurrentLine_.append(bytes, std::min(count, room));
}

bool TLinkListReader::ReadLine()
{
    ThrowIfUnopened();
    if (std::exchange(CurrentLinePending_, false))
        return true;
    if (Begin_ == End_ && !FillBuffer(LinesTaken_ + 1)) {
        AtEnd_ = true;
        return false;
    }
    CurrentLine_.clear();
    CurrentLineTooLong_ = false;
    CurrentLineNumber_ = ++LinesTaken_;
    for (;;) {
        const char* start = Buffer_.get() + Begin_;
        size_t available = End_ - Begin_;
        const char* lineFeed = static_cast<const char*>(std::memchr(start, '\n', available));
        size_t count = lineFeed ? lineFeed - start : available;
        TakeLineBytes(start, count);
        Begin_ += count;
        if (lineFeed) {
            CurrentLine_ += '\n';
            ++Begin_;
            return true;
        }
        if (!FillBuffer(CurrentLineNumber_)) {
            AtEnd_ = true;
            return true;
        }
    }
}

// Skips the blank line in CurrentLine and those after it. Returns true when
// they reach the end of the input; otherwise the first line that is not
// blank waits in CurrentLine for the next ReadLine.
bool TLinkListReader::SkipBlankLines()
{
    while (ReadLine()) {
        if (!IsBlank(CurrentLine_) || CurrentLineTooLong_) {
            CurrentLinePending_ = true;
            return false;
        }
    }
    return true;
}

void TLinkListReader::ThrowAtCurrentLine(TFailureKind kind) const
{
    throw ELinkConversionError(kind, {}, CurrentLineNumber_);
}

bool TLinkListReader::ReadLink(TLinkRecord& record)
{
    // An editor's final line break, or blank lines, after the last link end
    // the input; before any link they mean that there is none.
    AnchorLineMalformed_ = true;
    bool found = ReadLine();
    if (!found || (IsBlank(CurrentLine_) && !CurrentLineTooLong_)) {
        int64_t blankLine = CurrentLineNumber_;
        if (found && !SkipBlankLines())
            throw ELinkConversionError(TFailureKind::MissingHttpMarker, {}, blankLine);
        if (LinksDelivered_ > 0)
            return false;
        throw ELinkConversionError(TFailureKind::NoLinkInInput);
    }
    if (CurrentLineTooLong_)
        ThrowAtCurrentLine(TFailureKind::LineTooLong);
    try {
        record.Url.assign(ExtractUrl(CurrentLine_));
        record.Title.assign(ExtractTitle(CurrentLine_));
    } catch (ELinkConversionError& failure) {
        failure.SetLine(CurrentLineNumber_);
        throw;
    }
    AnchorLineMalformed_ = false;
    ReadLine();
    if (CurrentLineTooLong_)
        ThrowAtCurrentLine(TFailureKind::LineTooLong);
    record.Description.assign(ExtractDescription(CurrentLine_));
    ++LinksDelivered_;
    return true;
}

void TLinkListReader::ResumeAfterMalformedPair()
{
    if (!std::exchange(AnchorLineMalformed_, false) || !ReadLine())
        return;
    if (CurrentLine_.find("http://") != std::string::npos)
        CurrentLinePending_ = true;
}
