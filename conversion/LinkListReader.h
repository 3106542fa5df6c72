#pragma once

// Reads the link list two lines at a time, one link per pair: an anchor line
// with the address and the bold title, then a description line. The lines
// come from TTextModeLines, which knows the buffer, the text-mode rules, the
// line cap and the structural index of their bytes; this layer knows what a
// pair means (the rules of LinkExtraction.h), the blank lines that may end a
// list, and where a check goes on after a malformed pair. It knows nothing
// of the window or of links.db, nor of how the index is built.

#include "platform/ByteStream.h"
#include "conversion/Conversion.h"
#include "conversion/LinkSource.h"
#include "conversion/TextModeLines.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLinkListReader final : public TLinkSource {
public:
    // A smaller buffer serves tests and fuzzers that make lines cross refills.
    explicit TLinkListReader(size_t bufferSize = TTextModeLines::BufferSize);

    // Opens the source. Never fails by itself: a source that cannot be
    // opened leaves the reader unopened, and its first use throws.
    void Open(const TSourceOpener& opener) override;
    void Open(std::unique_ptr<TByteSource> source);

    // Whether a read has found the input exhausted. Throws
    // ELinkConversionError (InputNotOpened) on an unopened reader.
    bool AtEnd() const override;

    // Reads the next line, its LF included where it has one, into
    // CurrentLine and returns true; returns false, leaving CurrentLine as it
    // was, when no byte at all was left.
    bool ReadLine();

    // Takes the link from the next pair of lines, its values where they
    // lie, valid until the next ReadLine, ReadLink or Close: a pair read
    // from the buffer is not copied. A malformed pair throws
    // ELinkConversionError with the line it was found on. Returns false,
    // with the input at its end, when once a pair has been read nothing but
    // blank lines is left.
    bool ReadLink(TLinkText& link) override;

    // After ReadLink threw for a malformed anchor line, skips the line after
    // it, its description, unless that line holds "http://" and so starts the
    // next pair: a check of the whole list then reports each fault once.
    void ResumeAfterMalformedPair();
    void ResumeAfterMalformedLink() override { ResumeAfterMalformedPair(); }

    // Does nothing on an unopened reader.
    void Close() override;

    // The file read, once open; empty for memory.
    std::optional<TFileIdentity> Identity() const override { return Lines_.Identity(); }

    // Valid until the next ReadLine, ReadLink or Close.
    std::string_view CurrentLine() const { return Lines_.CurrentLine(); }
    // The number of the line in CurrentLine, counted from 1.
    int64_t CurrentLineNumber() const { return Lines_.CurrentLineNumber(); }
    // The anchor line of the link ReadLink delivered last.
    int64_t LinkLine() const override { return AnchorLineNumber_; }

    // What was read as the format says but is likely not what was meant, in
    // the order found: the first lone CR, an anchor line that ends the input.
    const std::vector<TInputWarning>& Warnings() const override { return Warnings_; }
    bool AddressesKeepClosingQuotes() const override { return true; }

private:
    // Checked on every link: only the throw is out of line.
    void ThrowIfUnopened() const
    {
        if (!Lines_.IsOpen()) [[unlikely]]
            ThrowUnopened();
    }
    [[noreturn]] void ThrowUnopened() const;
    bool SkipBlankLines();
    [[noreturn]] void ThrowAtCurrentLine(TFailureKind kind) const;
    bool ReadAnchorLine();

    TTextModeLines Lines_;
    std::optional<ELinkConversionError> OpenFailure_;
    // The line in CurrentLine waits to be read again by the next ReadLine.
    bool CurrentLinePending_ = false;
    int64_t PairsRead_ = 0; // malformed ones too
    int64_t AnchorLineNumber_ = 0;
    bool AnchorLineMalformed_ = false;
    bool LoneCarriageReturnWarned_ = false;
    std::vector<TInputWarning> Warnings_;
};
