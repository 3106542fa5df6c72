#pragma once

// The lines of a byte source cut through one buffer, each gathered across
// refills when it goes on past the buffer, so memory stays bounded whatever
// the input. Two sets of rules: a text file's as the platform's text mode
// hands it over, and a data file's such as links.db. The two line readers
// (TTextModeLines, TDataLines) stand on this; it knows no line numbers and
// nothing of what a line means.

#include "platform/ByteStream.h"
#include "conversion/StructuralIndex.h"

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
    bool Next();
    // The line read last and the one before it, valid until the next Next
    // or Close: a refill moves them out of the buffer first, and Close too.
    const TLine& Current() const { return Slots_[Current_].Line; }
    const TLine& Previous() const { return Slots_[Current_ ^ 1].Line; }

    // Whether a refill has found the input exhausted, or a TextMode line over
    // the cap has ended the reading.
    bool AtEnd() const { return AtEnd_; }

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
    bool TakeInBuffer();
    bool TakeTextModeInBuffer();
    bool Gather();
    void TakePiece(const char* bytes, size_t count, bool& tooLong);
    TLine& NextSlot(bool inBuffer);
    void TakeNextSlot();
    void Hold(TSlot& slot);

    TLineRules Rules_;
    size_t BufferSize_;
    TByteSource* Source_ = nullptr;
    std::unique_ptr<char[]> Buffer_;
    size_t Begin_ = 0;
    size_t End_ = 0;
    bool SourceExhausted_ = false;
    bool AtEnd_ = false;
    TStructuralIndex Index_;
    TSlot Slots_[2];
    unsigned Current_ = 0; // the slot of the line delivered last
    std::string Gathered_;
};
