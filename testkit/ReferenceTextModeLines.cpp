#include "testkit/ReferenceTextModeLines.h"

#include "testkit/ReferenceLinkExtraction.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr char EndOfFileByte = 0x1A;

// Drops every CR of the bytes in place and returns how many remain. Sets
// `loneCarriageReturn` when a CR stood before a byte other than CR and LF,
// an old Mac line end, whose dropping joins two lines; one at the very end
// of the bytes is left for its next byte to tell, which is not looked at.
size_t DropCarriageReturns(char* bytes, size_t count, bool& loneCarriageReturn)
{
    char* end = bytes + count;
    char* out = static_cast<char*>(std::memchr(bytes, '\r', count));
    if (!out)
        return count;
    // The usual case, a CR LF line end: only the LF moves.
    if (out + 2 == end && out[1] == '\n') {
        out[0] = '\n';
        return count - 1;
    }
    for (const char* in = out + 1;; ) {
        if (in < end && *in != '\r' && *in != '\n')
            loneCarriageReturn = true;
        const char* next = static_cast<const char*>(std::memchr(in, '\r', end - in));
        const char* stop = next ? next : end;
        std::memmove(out, in, stop - in);
        out += stop - in;
        if (!next)
            return out - bytes;
        in = next + 1;
    }
}

}

TReferenceTextModeLines::TReferenceTextModeLines(size_t bufferSize)
    : BufferSize_(std::clamp<size_t>(bufferSize, 1, MaxLineLength))
{
}

void TReferenceTextModeLines::Open(std::unique_ptr<TByteSource> source)
{
    Source_ = std::move(source);
    Buffer_ = std::make_unique_for_overwrite<char[]>(BufferSize_);
}

void TReferenceTextModeLines::Close()
{
    HoldCurrentLine();
    Source_.reset();
    Buffer_.reset();
}

void TReferenceTextModeLines::HoldCurrentLine()
{
    if (!std::exchange(CurrentLineInBuffer_, false))
        return;
    HeldLine_.assign(CurrentLine_);
    CurrentLine_ = HeldLine_;
}

// The CR bytes are dropped line by line as the lines are taken, not here:
// a line then needs no second pass over its bytes.
bool TReferenceTextModeLines::FillBuffer(int64_t lineBeingRead)
{
    HoldCurrentLine();
    while (!SourceExhausted_) {
        size_t count = 0;
        try {
            count = Source_->Read(Buffer_.get(), BufferSize_);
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
        if (count > 0) {
            Begin_ = 0;
            End_ = count;
            BufferHoldsZeroByte_ = std::memchr(Buffer_.get(), '\0', count) != nullptr;
            return true;
        }
    }
    return false;
}

// Most lines lie whole in the buffer, LF included: such a line is read in
// place, its CR bytes dropped by moving the rest of it forward.
bool TReferenceTextModeLines::TakeLineInBuffer()
{
    char* start = Buffer_.get() + Begin_;
    char* lineFeed = static_cast<char*>(std::memchr(start, '\n', End_ - Begin_));
    if (!lineFeed)
        return false;
    bool loneCarriageReturn = false;
    size_t length = DropCarriageReturns(start, lineFeed + 1 - start, loneCarriageReturn);
    if (loneCarriageReturn)
        NoteLoneCarriageReturn(LinesTaken_ + 1);
    Begin_ = lineFeed + 1 - Buffer_.get();
    CurrentLine_ = std::string_view(start, length);
    CurrentLineInBuffer_ = true;
    CurrentLineTooLong_ = false;
    CurrentLineNumber_ = ++LinesTaken_;
    return true;
}

// A line that goes on past the buffer, or the last line of the input: its
// pieces are gathered while the buffer is refilled. A line that turns out
// to hold no byte at all, once its CR bytes are dropped, is no line.
bool TReferenceTextModeLines::TakeLineAcrossReads()
{
    PieceLine_.clear();
    PieceLineTooLong_ = false;
    int64_t lineNumber = LinesTaken_ + 1;
    for (;;) {
        if (Begin_ == End_ && !FillBuffer(lineNumber)) {
            AtEnd_ = true;
            if (PieceLine_.empty())
                return false;
            break;
        }
        char* start = Buffer_.get() + Begin_;
        char* lineFeed = static_cast<char*>(std::memchr(start, '\n', End_ - Begin_));
        char* stop = lineFeed ? lineFeed + 1 : Buffer_.get() + End_;
        bool loneCarriageReturn = false;
        TakePiece(start, DropCarriageReturns(start, stop - start, loneCarriageReturn));
        if (loneCarriageReturn)
            NoteLoneCarriageReturn(lineNumber);
        Begin_ = stop - Buffer_.get();
        if (lineFeed)
            break;
        if (PieceLineTooLong_) {
            AbandonInput();
            break;
        }
    }
    // The refills have moved the line before into HeldLine_; it is not needed now.
    HeldLine_.swap(PieceLine_);
    CurrentLine_ = HeldLine_;
    CurrentLineTooLong_ = PieceLineTooLong_;
    CurrentLineNumber_ = ++LinesTaken_;
    return true;
}

// A line over the cap is known to be one once it has a byte more than the
// cap; the rest of the input is never read, so that an endless line (a
// device, a stream of zero bytes) ends the reading too.
void TReferenceTextModeLines::AbandonInput()
{
    SourceExhausted_ = true;
    AtEnd_ = true;
    Begin_ = End_;
}

// Only the first is kept: a file with old Mac line ends has one on every line.
void TReferenceTextModeLines::NoteLoneCarriageReturn(int64_t line)
{
    if (!FirstLoneCarriageReturnLine_)
        FirstLoneCarriageReturnLine_ = line;
}

// Keeps at most MaxLineLength bytes of a line, noting when it had more; the
// LF still ends the line.
void TReferenceTextModeLines::TakePiece(const char* bytes, size_t count)
{
    bool endsWithLineFeed = count > 0 && bytes[count - 1] == '\n';
    size_t textCount = count - (endsWithLineFeed ? 1 : 0);
    size_t room = MaxLineLength - std::min(PieceLine_.size(), MaxLineLength);
    if (textCount > room)
        PieceLineTooLong_ = true;
    PieceLine_.append(bytes, std::min(textCount, room));
    if (endsWithLineFeed)
        PieceLine_ += '\n';
}

bool TReferenceTextModeLines::ReadLine()
{
    if (TakeLineInBuffer())
        return true;
    return TakeLineAcrossReads();
}

std::string_view TReferenceTextModeLines::CurrentText() const
{
    if (!CurrentLineInBuffer_ || BufferHoldsZeroByte_)
        return ReferenceVisibleText(CurrentLine_);
    std::string_view text = CurrentLine_;
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return text;
}
