#pragma once

// Reads the link list two lines at a time, one link per pair: an anchor line
// with the address and the bold title, then a description line.
//
// The input is read in text mode: every CR byte is dropped wherever it
// stands, and the first Ctrl-Z byte ends the input. Lines are read whole, up
// to MaxLineLength bytes before their LF; the reader holds one line at a time,
// so memory stays bounded whatever the input. It knows nothing of the window
// or of links.db.

#include "conversion/ByteStream.h"
#include "conversion/Conversion.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLinkListReader {
public:
    static constexpr size_t MaxLineLength = 1024 * 1024;
    // Small enough that the read buffer and the writer's and the log's
    // buffers stay in a core's second-level cache together, where the
    // system's copy into it is several times faster than into main memory;
    // a larger one would only save calls to read, which cost far less.
    static constexpr size_t BufferSize = 64 * 1024;
    // A line that fits in the buffer is never too long, so only lines read
    // across refills need counting.
    static_assert(BufferSize <= MaxLineLength);

    // A smaller buffer serves tests and fuzzers that make lines cross refills;
    // it is never larger than MaxLineLength.
    explicit TLinkListReader(size_t bufferSize = BufferSize);
    ~TLinkListReader();

    // Opens the named file. Never fails by itself: a file that cannot be
    // opened leaves the reader unopened, and its first use throws.
    void Open(const std::string& path);
    void Open(std::unique_ptr<TByteSource> source);

    // Whether a read has found the input exhausted. Throws
    // ELinkConversionError (InputNotOpened) on an unopened reader.
    bool AtEnd() const;

    // Reads the next line, its LF included where it has one, into
    // CurrentLine and returns true; returns false, leaving CurrentLine as it
    // was, when no byte at all was left.
    bool ReadLine();

    // Fills the record from the next pair of lines; a malformed pair throws
    // ELinkConversionError with the line it was found on. Returns false, with
    // the input at its end, when once a pair has been read nothing but blank
    // lines is left.
    bool ReadLink(TLinkRecord& record);

    // After ReadLink threw for a malformed anchor line, skips the line after
    // it, its description, unless that line holds "http://" and so starts the
    // next pair: a check of the whole list then reports each fault once.
    void ResumeAfterMalformedPair();

    // Does nothing on an unopened reader.
    void Close();

    // The file read, once open; empty for memory.
    std::optional<TFileIdentity> Identity() const { return Source_ ? Source_->Identity() : std::nullopt; }

    // Valid until the next ReadLine, ReadLink or Close.
    std::string_view CurrentLine() const { return CurrentLine_; }
    // The number of the line in CurrentLine, counted from 1.
    int64_t CurrentLineNumber() const { return CurrentLineNumber_; }

    // What was read as the format says but is likely not what was meant, in
    // the order found: the first lone CR, an anchor line that ends the input.
    const std::vector<TInputWarning>& Warnings() const { return Warnings_; }

private:
    void ThrowIfUnopened() const;
    // Throws ELinkConversionError (InputReadFailed) naming the line being read.
    bool FillBuffer(int64_t lineBeingRead);
    bool TakeLineInBuffer();
    bool TakeLineAcrossReads();
    void TakePiece(const char* bytes, size_t count);
    void AbandonInput();
    void NoteLoneCarriageReturn(int64_t line);
    // Keeps CurrentLine readable while the buffer under it is refilled or freed.
    void HoldCurrentLine();
    bool SkipBlankLines();
    // CurrentLine as the extraction functions see it (VisibleText), searched
    // for a zero byte only when the buffer it lies in holds one.
    std::string_view CurrentText() const;
    [[noreturn]] void ThrowAtCurrentLine(TFailureKind kind) const;

    std::unique_ptr<TByteSource> Source_;
    std::optional<ELinkConversionError> OpenFailure_;
    size_t BufferSize_;
    std::unique_ptr<char[]> Buffer_;
    size_t Begin_ = 0;
    size_t End_ = 0;
    bool SourceExhausted_ = false;
    bool AtEnd_ = false;

    // Points into the buffer, or into HeldLine_ for a line read across
    // refills (or one kept while the buffer was refilled).
    std::string_view CurrentLine_;
    bool CurrentLineInBuffer_ = false;
    bool BufferHoldsZeroByte_ = true;
    std::string HeldLine_;
    std::string PieceLine_; // the line being gathered across refills
    bool PieceLineTooLong_ = false;
    bool CurrentLineTooLong_ = false;
    int64_t CurrentLineNumber_ = 0;
    int64_t LinesTaken_ = 0;
    bool CurrentLinePending_ = false;
    int64_t PairsRead_ = 0; // malformed ones too
    bool AnchorLineMalformed_ = false;
    bool LoneCarriageReturnNoted_ = false;
    std::vector<TInputWarning> Warnings_;
};
