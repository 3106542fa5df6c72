#include "conversion/lines/LineBuffer.h"

#include "conversion/base/Conversion.h"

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
    for (const char* in = out + 1;;) {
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

TLineBuffer::TLineBuffer(TLineRules rules, size_t bufferSize)
    : Rules_(rules)
    , BufferSize_(std::clamp<size_t>(bufferSize, 1, MaxLineLength))
{
}

void TLineBuffer::Open(TByteSource& source)
{
    Source_ = &source;
    Buffer_ = std::make_unique_for_overwrite<char[]>(BufferSize_);
}

void TLineBuffer::Close()
{
    HoldLines();
    Source_ = nullptr;
    Buffer_.reset();
    Begin_ = End_ = 0;
}

void TLineBuffer::Hold(TSlot& slot)
{
    if (!std::exchange(slot.InBuffer, false))
        return;
    slot.Storage.assign(slot.Line.Text);
    // The LF after the text goes along, as TLine promises.
    slot.Storage += '\n';
    slot.Line.Text = std::string_view(slot.Storage.data(), slot.Line.Text.size());
    slot.Line.Indexed = false;
}

void TLineBuffer::HoldLines()
{
    Hold(Slots_[0]);
    Hold(Slots_[1]);
}

// One read a refill: a source's short reads are as good as long ones.
bool TLineBuffer::Fill()
{
    HoldLines();
    BreaksFrom_ = NoBreaks;
    while (!SourceExhausted_) {
        size_t count = Source_->Read(Buffer_.get(), BufferSize_);
        if (count == 0) {
            SourceExhausted_ = true;
            break;
        }
        BytesRead_ += count;
        if (Rules_ == TLineRules::TextMode) {
            Index_.Build(Buffer_.get(), count);
            if (Index_.Contains(TByteClass::EndOfFile)) [[unlikely]] {
                count = static_cast<const char*>(std::memchr(Buffer_.get(), EndOfFileByte, count)) - Buffer_.get();
                SourceExhausted_ = true;
            }
        }
        if (count > 0) {
            Begin_ = 0;
            End_ = count;
            return true;
        }
    }
    return false;
}

bool TLineBuffer::TakeDataInBuffer()
{
    char* start = Buffer_.get() + Begin_;
    char* lineFeed = static_cast<char*>(std::memchr(start, '\n', End_ - Begin_));
    if (!lineFeed)
        return false;
    Begin_ = lineFeed + 1 - Buffer_.get();
    TLine& line = NextSlot(true);
    line = { std::string_view(start, lineFeed - start), true, false, false, false };
    TakeNextSlot();
    return true;
}

void TLineBuffer::RestartBreaks()
{
    Breaks_ = { Index_, Buffer_.get() + Begin_, Buffer_.get() + End_ };
    BreaksFrom_ = Begin_;
}

// A CR before a byte other than LF: the CR bytes of the line are dropped by
// moving the rest of it forward, which leaves the index behind.
bool TLineBuffer::TakeWithCarriageReturns(char* start, char* carriageReturn)
{
    BreaksFrom_ = NoBreaks;
    char* end = Buffer_.get() + End_;
    char* lineFeed = const_cast<char*>(Index_.NextByte<TByteClass::LineBreak>(carriageReturn + 1, end, '\n'));
    if (lineFeed == end)
        return false;
    bool loneCarriageReturn = false;
    size_t length = DropCarriageReturns(start, lineFeed + 1 - start, loneCarriageReturn) - 1;
    Begin_ = lineFeed + 1 - Buffer_.get();
    TLine& line = NextSlot(true);
    line = { std::string_view(start, length), true, false, false, loneCarriageReturn };
    TakeNextSlot();
    return true;
}

// A line that goes on past the buffer, or the last line of the input: its
// pieces are gathered while the buffer is refilled. A line that turns out
// to hold no byte at all, once a text's CR bytes are dropped, is no line.
bool TLineBuffer::Gather()
{
    BreaksFrom_ = NoBreaks;
    TLine line;
    Gathered_.clear();
    // A CR that ended the piece before, which this piece's first byte tells lone or not.
    bool afterCarriageReturn = false;
    for (;;) {
        if (Begin_ == End_ && !Fill()) {
            AtEnd_ = true;
            if (Gathered_.empty())
                return false;
            break;
        }
        char* start = Buffer_.get() + Begin_;
        char* lineFeed = static_cast<char*>(std::memchr(start, '\n', End_ - Begin_));
        char* stop = lineFeed ? lineFeed : Buffer_.get() + End_;
        size_t count = stop - start;
        if (Rules_ == TLineRules::TextMode) {
            if (afterCarriageReturn && *start != '\r' && *start != '\n')
                line.LoneCarriageReturn = true;
            afterCarriageReturn = !lineFeed && stop[-1] == '\r';
            count = DropCarriageReturns(start, count + (lineFeed ? 1 : 0), line.LoneCarriageReturn)
                - (lineFeed ? 1 : 0);
        }
        TakePiece(start, count, line.TooLong);
        Begin_ = stop + (lineFeed ? 1 : 0) - Buffer_.get();
        // A text line over the cap is known to be one once it has a byte
        // more than the cap; the rest of the input is never read, so that an
        // endless line (a device, a stream of zero bytes) ends the reading,
        // and so does a line with its LF in the read that takes it over the
        // cap, wherever the reads fall.
        if (line.TooLong && Rules_ == TLineRules::TextMode) {
            SourceExhausted_ = true;
            AtEnd_ = true;
            EndedAtLongLine_ = true;
            Begin_ = End_;
            break;
        }
        if (lineFeed) {
            line.EndedByLineFeed = true;
            break;
        }
    }
    size_t length = Gathered_.size();
    Gathered_ += '\n';
    TLine& slotLine = NextSlot(false);
    slotLine = line;
    std::string& storage = Slots_[Current_ ^ 1].Storage;
    storage.swap(Gathered_);
    slotLine.Text = std::string_view(storage.data(), length);
    TakeNextSlot();
    return true;
}

// Keeps at most MaxLineLength bytes of a line, noting when it had more.
void TLineBuffer::TakePiece(const char* bytes, size_t count, bool& tooLong)
{
    size_t room = MaxLineLength - std::min(Gathered_.size(), MaxLineLength);
    if (count > room)
        tooLong = true;
    Gathered_.append(bytes, std::min(count, room));
}
