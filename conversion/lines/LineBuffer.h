#pragma once

// The lines of a byte source cut through one buffer, each gathered across
// refills when it goes on past the buffer, so memory stays bounded whatever
// the input. Two sets of rules: a text file's as the platform's text mode
// hands it over, and a data file's such as links.db. The two line readers
// (TTextModeLines, TDataLines) stand on this; it knows no line numbers and
// nothing of what a line means.

#include "platform/ByteStream.h"
#include "conversion/scan/StructuralIndex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class TLineRules {
    // Every CR is dropped wherever it stands, and the first Ctrl-Z ends the
    // input; a line with more than MaxLineLength bytes before its LF ends
    // the reading. Each buffer gets a structural index as it is filled.
    TextMode,
    // An LF ends a line, every other byte is data; a longer line keeps its
    // first MaxLineLength bytes and the rest is skipped.
    Data,
};

struct TLine {
    // Without its LF. Where the line had one, the byte after Text is an LF.
    std::string_view Text;
    bool EndedByLineFeed = false;
    // More than MaxLineLength bytes before its LF; only the first are kept.
    bool TooLong = false;
    // Text lies unchanged in the buffer, where Index() covers it.
    bool Indexed = false;
    // TextMode: a CR stood before a byte other than CR and LF (an old Mac
    // line end) and its dropping joined the text on both sides of it.
    bool LoneCarriageReturn = false;
};

class TLineBuffer {
public:
    TLineBuffer(TLineRules rules, size_t bufferSize);

    // The source is read until Close, and must outlive that.
    void Open(TByteSource& source);
    void Close();
    bool IsOpen() const { return Source_ != nullptr; }

    // Reads the next line, and returns true; false when no byte at all was
    // left, the lines as they were. Throws what the source throws.
    bool Next() { return TakeInBuffer() || Gather(); }
    // Next for a line that lies whole in the buffer, which needs no read;
    // false, nothing changed, for any other.
    bool TakeInBuffer()
    {
        if (Rules_ == TLineRules::TextMode) [[likely]]
            return TakeTextModeInBuffer();
        return TakeDataInBuffer();
    }
    // Next for a line that goes on past the buffer, or the last line.
    bool Gather();
    // The line read last and the one before it, valid until the next Next
    // or Close: a refill moves them out of the buffer first, and Close too.
    const TLine& Current() const { return Slots_[Current_].Line; }
    const TLine& Previous() const { return Slots_[Current_ ^ 1].Line; }

    // Whether a refill has found the input exhausted, or a TextMode line over
    // the cap has ended the reading.
    bool AtEnd() const { return AtEnd_; }
    // Whether a TextMode line over the cap has ended the reading.
    bool EndedAtLongLine() const { return EndedAtLongLine_; }
    // The bytes read from the source, all of them.
    uint64_t BytesRead() const { return BytesRead_; }
    // The bytes read and not yet taken into a line, as they were read, with
    // the lines before them taken whole; more of them are to come from the
    // source unless its end (or a Ctrl-Z) was read.
    std::string_view Untaken() const { return { Buffer_.get() + Begin_, End_ - Begin_ }; }
    bool SourceExhausted() const { return SourceExhausted_; }

    // The index of the current buffer (TextMode only).
    const TStructuralIndex& Index() const { return Index_; }
    // Whether the current buffer holds a zero byte (TextMode only).
    bool BufferHoldsZeroByte() const { return Index_.Contains(TByteClass::Zero); }

    // Lines that lie in the buffer keep their bytes there; this makes the
    // last two lines delivered copies of their own.
    void HoldLines();

private:
    struct TSlot {
        TLine Line;
        bool InBuffer = false;
        std::string Storage;
    };

    bool Fill();
    bool TakeDataInBuffer();
    // Most lines lie whole in the buffer, LF included, with no CR or with one
    // right before the LF: such a line is read in place, found in the index,
    // whose walk over the line breaks goes on from line to line.
    bool TakeTextModeInBuffer()
    {
        if (BreaksFrom_ != Begin_) [[unlikely]]
            RestartBreaks();
        char* start = Buffer_.get() + Begin_;
        char* end = Buffer_.get() + End_;
        char* lineBreak = const_cast<char*>(Breaks_.Next());
        if (lineBreak == end)
            return false;
        char* after = lineBreak + 1;
        if (*lineBreak == '\r') {
            if (after == end || *after != '\n') [[unlikely]]
                return TakeWithCarriageReturns(start, lineBreak);
            // The CR goes, and the LF is walked past.
            *lineBreak = '\n';
            Breaks_.Next();
            ++after;
        }
        Begin_ = BreaksFrom_ = after - Buffer_.get();
        TLine& line = NextSlot(true);
        line.Text = std::string_view(start, lineBreak - start);
        line.EndedByLineFeed = true;
        line.TooLong = false;
        line.Indexed = true;
        line.LoneCarriageReturn = false;
        TakeNextSlot();
        return true;
    }
    bool TakeWithCarriageReturns(char* start, char* carriageReturn);
    void RestartBreaks();
    void TakePiece(const char* bytes, size_t count, bool& tooLong);
    // The line is written where it goes, in the slot after the current one,
    // only once it is sure to be taken: a failed read leaves the lines as
    // they were.
    TLine& NextSlot(bool inBuffer)
    {
        TSlot& slot = Slots_[Current_ ^ 1];
        slot.InBuffer = inBuffer;
        return slot.Line;
    }
    void TakeNextSlot() { Current_ ^= 1; }
    void Hold(TSlot& slot);

    TLineRules Rules_;
    size_t BufferSize_;
    TByteSource* Source_ = nullptr;
    std::unique_ptr<char[]> Buffer_;
    size_t Begin_ = 0;
    size_t End_ = 0;
    bool SourceExhausted_ = false;
    bool AtEnd_ = false;
    bool EndedAtLongLine_ = false;
    uint64_t BytesRead_ = 0;
    TStructuralIndex Index_;
    // The line breaks of the buffer from BreaksFrom_ on, not yet walked
    // past; it walks another stretch once Begin_ has moved otherwise.
    TStructuralIndex::TWalk<Only(TByteClass::LineBreak)> Breaks_;
    size_t BreaksFrom_ = NoBreaks;
    static constexpr size_t NoBreaks = ~size_t(0);
    TSlot Slots_[2];
    unsigned Current_ = 0; // the slot of the line delivered last
    std::string Gathered_;
};
