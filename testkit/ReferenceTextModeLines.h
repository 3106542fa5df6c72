#pragma once

// The reference model of TTextModeLines, for the tests and the fuzzers to
// hold it to: the text-mode lines read a byte search at a time, without a
// structural index. The lines of a text file as the platform's text mode
// hands them over:
// every CR byte is dropped wherever it stands, and the first Ctrl-Z byte ends
// the input. Lines are read whole, up to MaxLineLength bytes before their LF,
// through one buffer, so memory stays bounded whatever the input; a longer
// line ends the reading. Knows lines and their numbers, not what they mean.

#include "platform/ByteStream.h"
#include "conversion/Conversion.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TReferenceTextModeLines {
public:
    static constexpr size_t BufferSize = 64 * 1024;
    // A line that fits in the buffer is never too long, so only lines read
    // across refills need counting.
    static_assert(BufferSize <= MaxLineLength);

    // A smaller buffer serves tests and fuzzers that make lines cross refills;
    // it is never larger than MaxLineLength.
    explicit TReferenceTextModeLines(size_t bufferSize = BufferSize);

    void Open(std::unique_ptr<TByteSource> source);
    bool IsOpen() const { return Source_ != nullptr; }
    void Close();

    // Whether a read has found the input exhausted, or a line over the cap
    // has ended the reading.
    bool AtEnd() const { return AtEnd_; }

    // Reads the next line, its LF included where it has one, and returns
    // true; returns false, leaving the current line as it was, when no byte
    // at all was left. A failed read throws ELinkConversionError
    // (InputReadFailed) naming the line being read.
    bool ReadLine();

    // Valid until the next ReadLine or Close.
    std::string_view CurrentLine() const { return CurrentLine_; }
    // VisibleText of the current line, searched for a zero byte only when the
    // buffer it lies in holds one.
    std::string_view CurrentText() const;
    // The number of the current line, counted from 1.
    int64_t CurrentLineNumber() const { return CurrentLineNumber_; }
    // Whether the current line had more than MaxLineLength bytes before its
    // LF; only the first MaxLineLength are kept.
    bool CurrentLineTooLong() const { return CurrentLineTooLong_; }

    // The first line that held a CR before a byte other than CR and LF (an
    // old Mac line end), whose dropping joined the text on both sides of it.
    std::optional<int64_t> FirstLoneCarriageReturnLine() const { return FirstLoneCarriageReturnLine_; }

    // The file read, while open; empty for memory.
    std::optional<TFileIdentity> Identity() const { return Source_ ? Source_->Identity() : std::nullopt; }

private:
    bool FillBuffer(int64_t lineBeingRead);
    bool TakeLineInBuffer();
    bool TakeLineAcrossReads();
    void TakePiece(const char* bytes, size_t count);
    void AbandonInput();
    void NoteLoneCarriageReturn(int64_t line);
    // Keeps the current line readable while the buffer under it is refilled or freed.
    void HoldCurrentLine();

    std::unique_ptr<TByteSource> Source_;
    size_t BufferSize_;
    std::unique_ptr<char[]> Buffer_;
    size_t Begin_ = 0;
    size_t End_ = 0;
    bool SourceExhausted_ = false;
    bool AtEnd_ = false;
    bool BufferHoldsZeroByte_ = true;
    // Points into the buffer, or into HeldLine_ for a line read across
    // refills (or one kept while the buffer was refilled).
    std::string_view CurrentLine_;
    bool CurrentLineInBuffer_ = false;
    std::string HeldLine_;
    std::string PieceLine_; // the line being gathered across refills
    bool PieceLineTooLong_ = false;
    bool CurrentLineTooLong_ = false;
    int64_t CurrentLineNumber_ = 0;
    int64_t LinesTaken_ = 0;
    std::optional<int64_t> FirstLoneCarriageReturnLine_;
};
