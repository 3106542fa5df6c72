#pragma once

// The reference model of TLinkListReader, for the tests and the fuzzers to
// hold it to, written as the two-line list's rules say them rather than as
// the reader runs them. It reads the whole input when opened and cuts it
// into text-mode lines a byte at a time (every CR dropped, the first Ctrl-Z
// ending the input, the reading ending at the first line over the cap);
// the links are then taken from that list of lines by their place in it,
// every value cut out with a plain search (ReferenceLinkExtraction.h). It
// keeps no buffer, no structural index and no state of a reading in
// progress: its memory grows with the input, as a model's may.

#include "platform/ByteStream.h"
#include "conversion/base/Conversion.h"
#include "conversion/base/LinkSource.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TReferenceLinkListReader final : public TLinkSource {
public:
    // Reads the whole input. A source that cannot be opened leaves the
    // reader unopened, and its first use throws; a read that fails is
    // thrown when the line it was reading is reached.
    void Open(const TSourceOpener& opener) override;
    bool AtEnd() const override;
    // The pair at the next line: the anchor line, then its description
    // line, or the anchor line again where it is the last line.
    bool ReadLink(TLinkText& link) override;
    int64_t LinkLine() const override { return AnchorLine_; }
    // After a malformed anchor line, passes over the line after it unless
    // that line holds "http://".
    void ResumeAfterMalformedLink() override;
    void Close() override;
    std::optional<TFileIdentity> Identity() const override { return Identity_; }
    const std::vector<TInputWarning>& Warnings() const override { return Warnings_; }
    bool AddressesKeepClosingQuotes() const override { return true; }

private:
    struct TLine {
        std::string Bytes; // its LF included where it has one
        bool TooLong = false;
    };

    void ReadInput(TByteSource& source);
    void ThrowIfUnopened() const;
    // The line at `at`, counted from 0, as the reader comes to it: null past
    // the last line. Notes the end, and the first lone CR once its line is reached.
    const TLine* Reach(size_t at);

    bool Opened_ = false;
    std::optional<ELinkConversionError> OpenFailure_;
    std::optional<TFileIdentity> Identity_;
    std::vector<TLine> Lines_;
    std::optional<ELinkConversionError> ReadFailure_; // while reading the line after the last
    std::optional<int64_t> LoneCarriageReturnLine_;   // the first, counted from 1

    size_t Next_ = 0;    // the line the next pair starts at
    size_t Reached_ = 0; // how many lines the reader has come to
    bool AtEnd_ = false;
    int64_t Pairs_ = 0; // malformed ones too
    bool AnchorMalformed_ = false;
    int64_t AnchorLine_ = 0;
    std::vector<TInputWarning> Warnings_;
};
