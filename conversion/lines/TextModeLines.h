#pragma once

// The lines of a text file as the platform's text mode hands them over:
// every CR byte is dropped wherever it stands, and the first Ctrl-Z byte ends
// the input. Lines are read whole, up to MaxLineLength bytes before their LF,
// through one buffer (TLineBuffer), so memory stays bounded whatever the
// input; a longer line ends the reading. Knows lines, their numbers and the
// structural index their bytes lie in, not what they mean.

#include "platform/ByteStream.h"
#include "conversion/base/Conversion.h"
#include "conversion/lines/LineBuffer.h"
#include "conversion/scan/StructuralIndex.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The text of a line as the values are taken from it: up to its first zero
// byte, without its line break.
std::string_view VisibleText(std::string_view line);

class TTextModeLines {
public:
    // Small enough that the read buffer and the writer's and the log's
    // buffers stay in a core's second-level cache together, where the
    // system's copy into it is several times faster than into main memory;
    // a larger one would only save calls to read, which cost far less.
    static constexpr size_t BufferSize = 32 * 1024;
    // A line that fits in the buffer is never too long, so only lines read
    // across refills need counting.
    static_assert(BufferSize <= MaxLineLength);

    // A smaller buffer serves tests and fuzzers that make lines cross refills;
    // it is never larger than MaxLineLength.
    explicit TTextModeLines(size_t bufferSize = BufferSize);

    // The lines of `source`, numbered on from `linesBefore`: the lines of a
    // list read elsewhere up to where the source begins, which then begins a
    // line.
    void Open(std::unique_ptr<TByteSource> source, int64_t linesBefore = 0);
    bool IsOpen() const { return Source_ != nullptr; }
    void Close();
    // The bytes after the lines read, for a reader that reads the rest of
    // the lines elsewhere: those read and not yet taken, then the rest of the
    // source (none past its end or a Ctrl-Z read); the lines are then
    // closed. Between lines only, as after a ReadLine. Null when not open.
    std::unique_ptr<TByteSource> TakeRest();
    // The bytes read from the source so far.
    uint64_t BytesRead() const { return Buffer_.BytesRead(); }

    // Whether a read has found the input exhausted, or a line over the cap
    // has ended the reading.
    bool AtEnd() const { return Buffer_.AtEnd(); }
    // Whether a line over the cap has ended the reading.
    bool EndedAtLongLine() const { return Buffer_.EndedAtLongLine(); }

    // Reads the next line, its LF included where it has one, and returns
    // true; returns false, leaving the current line as it was, when no byte
    // at all was left. A failed read throws ELinkConversionError
    // (InputReadFailed) naming the line being read.
    bool ReadLine()
    {
        if (!Buffer_.TakeInBuffer() && !Gather())
            return false;
        CurrentLineNumber_ = ++LinesTaken_;
        // Only the first is kept: a file with old Mac line ends has one on every line.
        if (Buffer_.Current().LoneCarriageReturn && !FirstLoneCarriageReturnLine_) [[unlikely]]
            FirstLoneCarriageReturnLine_ = CurrentLineNumber_;
        return true;
    }

    // Valid until the next ReadLine or Close.
    std::string_view CurrentLine() const { return WithLineFeed(Buffer_.Current()); }
    // VisibleText of the current line, searched for a zero byte only when the
    // buffer it lies in holds one.
    std::string_view CurrentText() const
    {
        const TLine& line = Buffer_.Current();
        if (!line.Indexed || Buffer_.BufferHoldsZeroByte()) [[unlikely]]
            return VisibleText(CurrentLine());
        return line.Text;
    }
    // The line before the current one, as CurrentLine was then: valid until
    // the next ReadLine or Close.
    std::string_view PreviousLine() const { return WithLineFeed(Buffer_.Previous()); }
    // The number of the current line, counted from 1.
    int64_t CurrentLineNumber() const { return CurrentLineNumber_; }
    // Whether the current line had more than MaxLineLength bytes before its
    // LF; only the first MaxLineLength are kept.
    bool CurrentLineTooLong() const { return Buffer_.Current().TooLong; }
    // The structural index that covers the bytes of the current line: the
    // buffer's, or one made for the line when its bytes were moved or
    // gathered. Valid until the next ReadLine or Close.
    const TStructuralIndex& CurrentIndex() const
    {
        if (Buffer_.Current().Indexed) [[likely]]
            return Buffer_.Index();
        return LineIndex();
    }

    // The first line that held a CR before a byte other than CR and LF (an
    // old Mac line end), whose dropping joined the text on both sides of it.
    std::optional<int64_t> FirstLoneCarriageReturnLine() const { return FirstLoneCarriageReturnLine_; }

    // The file read, while open; empty for memory.
    std::optional<TFileIdentity> Identity() const { return Source_ ? Source_->Identity() : std::nullopt; }

private:
    static std::string_view WithLineFeed(const TLine& line)
    {
        return std::string_view(line.Text.data(), line.Text.size() + (line.EndedByLineFeed ? 1 : 0));
    }
    const TStructuralIndex& LineIndex() const;
    // A line that lies across refills, or the last one: read from the source.
    bool Gather();

    std::unique_ptr<TByteSource> Source_;
    TLineBuffer Buffer_;
    int64_t CurrentLineNumber_ = 0;
    int64_t LinesTaken_ = 0;
    std::optional<int64_t> FirstLoneCarriageReturnLine_;
    // Built on demand for the current line when the buffer's does not cover it.
    mutable TStructuralIndex LineIndex_;
    mutable const char* LineIndexBytes_ = nullptr;
    mutable int64_t LineIndexLine_ = 0;
};
