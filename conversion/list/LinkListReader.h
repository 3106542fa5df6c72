#pragma once

// Reads the link list two lines at a time, one link per pair: an anchor line
// with the address and the bold title, then a description line. The lines
// come from TTextModeLines, which knows the buffer, the text-mode rules, the
// line cap and the structural index of their bytes; this layer knows what a
// pair means (the rules of LinkExtraction.h), the blank lines that may end a
// list, and where a check goes on after a malformed pair. It knows nothing
// of the window or of links.db, nor of how the index is built.

#include "platform/ByteStream.h"
#include "conversion/base/Conversion.h"
#include "conversion/base/LinkSource.h"
#include "conversion/lines/TextModeLines.h"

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
    // Reads `bytes` as the list's lines after `position`, which the bytes
    // begin at: the reading goes on as one of the whole list would.
    void Continue(std::unique_ptr<TByteSource> bytes, const TListPosition& position);

    // Whether a read has found the input exhausted. Throws
    // ELinkConversionError (InputNotOpened) on an unopened reader.
    bool AtEnd() const override;

    // Takes the link from the next pair of lines, its values where they
    // lie, valid until the next ReadLink or Close: a pair read from the
    // buffer is not copied. A malformed pair throws
    // ELinkConversionError with the line it was found on. Returns false,
    // with the input at its end, when once a pair has been read nothing but
    // blank lines is left.
    bool ReadLink(TLinkText& link) override;

    // After ReadLink threw for a malformed anchor line, skips the line after
    // it, its description, unless that line holds "http://" and so starts the
    // next pair: a check of the whole list then reports each fault once.
    void ResumeAfterMalformedLink() override;

    // Does nothing on an unopened reader.
    void Close() override;

    // The file read, once open; empty for memory.
    std::optional<TFileIdentity> Identity() const override { return Lines_.Identity(); }

    // The anchor line of the link ReadLink delivered last.
    int64_t LinkLine() const override { return AnchorLineNumber_; }

    // Whether the reading stands between two pairs: the last line read ended
    // a pair, or was passed over as the description of a malformed one, and
    // the next line will be read as an anchor line, as a reader continued
    // after LastLine() would read it. False inside a pair, among blank lines,
    // and after an anchor line that ended the input.
    bool BetweenPairs() const { return BetweenPairs_; }
    // The number of the line read last.
    int64_t LastLine() const { return Lines_.CurrentLineNumber(); }
    // Whether the reading has ended at a line over the cap, whose bytes after
    // the cap are never read, nor any line after it: a check passes over such
    // a line where it stands for a malformed pair's description.
    bool StoppedAtLongLine() const { return Lines_.EndedAtLongLine(); }

    uint64_t ListBytesRead() const override { return Lines_.BytesRead(); }
    std::optional<TListRest> TakeListRest() override;
    void AddListWarnings(const std::vector<TInputWarning>& warnings) override;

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
    // Reads the next line into the line layer's current line, its LF
    // included where it has one, unless one waits to be read again; returns
    // false, the line before left current, when no byte at all was left.
    bool ReadLine();
    bool SkipBlankLines();
    [[noreturn]] void ThrowAtCurrentLine(TFailureKind kind) const;
    bool ReadAnchorLine();

    TTextModeLines Lines_;
    std::optional<ELinkConversionError> OpenFailure_;
    // The current line waits to be read again by the next ReadLine.
    bool CurrentLinePending_ = false;
    int64_t PairsRead_ = 0; // malformed ones too
    int64_t AnchorLineNumber_ = 0;
    bool AnchorLineMalformed_ = false;
    bool BetweenPairs_ = true;
    bool LoneCarriageReturnWarned_ = false;
    std::vector<TInputWarning> Warnings_;
};
