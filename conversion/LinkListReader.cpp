#include "conversion/LinkListReader.h"

#include "conversion/ByteSearch.h"
#include "conversion/LinkExtraction.h"

#include <algorithm>
#include <utility>

namespace {

bool IsBlank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

}

TLinkListReader::TLinkListReader(size_t bufferSize)
    : Lines_(bufferSize)
{
}

void TLinkListReader::Open(const TSourceOpener& opener)
{
    try {
        Open(opener());
    } catch (const ELinkConversionError& failure) {
        OpenFailure_ = failure;
    }
}

void TLinkListReader::Open(std::unique_ptr<TByteSource> source)
{
    Lines_.Open(std::move(source));
}

void TLinkListReader::ThrowUnopened() const
{
    if (OpenFailure_)
        throw *OpenFailure_;
    throw ELinkConversionError(TFailureKind::InputNotOpened);
}

bool TLinkListReader::AtEnd() const
{
    ThrowIfUnopened();
    return Lines_.AtEnd();
}

void TLinkListReader::Close()
{
    Lines_.Close();
}

bool TLinkListReader::ReadLine()
{
    ThrowIfUnopened();
    if (std::exchange(CurrentLinePending_, false))
        return true;
    bool found = Lines_.ReadLine();
    if (!LoneCarriageReturnWarned_ && Lines_.FirstLoneCarriageReturnLine()) [[unlikely]] {
        LoneCarriageReturnWarned_ = true;
        Warnings_.push_back({ TInputWarningKind::LoneCarriageReturn, *Lines_.FirstLoneCarriageReturnLine() });
    }
    return found;
}

// Skips the blank line in CurrentLine and those after it. Returns true when
// they reach the end of the input; otherwise the first line that is not
// blank waits in CurrentLine for the next ReadLine.
bool TLinkListReader::SkipBlankLines()
{
    while (ReadLine()) {
        if (!IsBlank(CurrentLine()) || Lines_.CurrentLineTooLong()) {
            CurrentLinePending_ = true;
            return false;
        }
    }
    return true;
}

void TLinkListReader::ThrowAtCurrentLine(TFailureKind kind) const
{
    throw ELinkConversionError(kind, {}, CurrentLineNumber());
}

bool TLinkListReader::ReadLink(TLinkRecord& record)
{
    TLinkText link;
    if (!ReadLink(link))
        return false;
    record.Url.assign(link.Url);
    record.Title.assign(link.Title);
    record.Description.assign(link.Description);
    return true;
}

bool TLinkListReader::ReadLink(TLinkText& link)
{
    ThrowIfUnopened();
#ifdef QUORVANE_SIMD_SEARCH
    if (!CurrentLinePending_ && SimdSearchEnabled() && ReadPlainLink(link))
        return true;
#endif
    if (!ReadLinkByLines(Link_))
        return false;
    link = Link_;
    return true;
}

bool TLinkListReader::ReadLinkByLines(TLinkRecord& record)
{
    // An editor's final line break, or blank lines, after the last link end
    // the input; before any link they mean that there is none.
    AnchorLineMalformed_ = true;
    bool found = ReadLine();
    if (!found || (IsBlank(CurrentLine()) && !Lines_.CurrentLineTooLong())) {
        int64_t blankLine = CurrentLineNumber();
        if (found && !SkipBlankLines()) {
            ++PairsRead_;
            throw ELinkConversionError(TFailureKind::MissingHttpMarker, {}, blankLine);
        }
        if (PairsRead_ > 0)
            return false;
        throw ELinkConversionError(TFailureKind::NoLinkInInput);
    }
    ++PairsRead_;
    if (Lines_.CurrentLineTooLong())
        ThrowAtCurrentLine(TFailureKind::LineTooLong);
    try {
        std::string_view anchor = Lines_.CurrentText();
        record.Url.assign(ExtractUrl(anchor));
        record.Title.assign(ExtractTitle(anchor));
    } catch (ELinkConversionError& failure) {
        failure.SetLine(CurrentLineNumber());
        throw;
    }
    AnchorLineMalformed_ = false;
    AnchorLineNumber_ = CurrentLineNumber();
    // Without its description line the anchor line serves for both, as the
    // format has it; a list cut short, or still being written, shows so.
    if (!ReadLine())
        Warnings_.push_back({ TInputWarningKind::DescriptionLineMissing, CurrentLineNumber() });
    if (Lines_.CurrentLineTooLong())
        ThrowAtCurrentLine(TFailureKind::LineTooLong);
    record.Description.assign(ExtractDescription(Lines_.CurrentText()));
    return true;
}

#ifdef QUORVANE_SIMD_SEARCH
QUORVANE_SIMD_BEGIN

// A pair of plain lines, read as ReadLinkByLines reads it; false, with
// nothing read, for any other.
bool TLinkListReader::ReadPlainLink(TLinkText& link)
{
    TTextModeLines::TPlainLines lines;
    if (!Lines_.PeekPlainLines(lines) || !ExtractPlainLink(lines.First, lines.Second, Lines_.Masks(), link))
        return false;
    Lines_.TakePlainLines(lines);
    ++PairsRead_;
    AnchorLineMalformed_ = false;
    AnchorLineNumber_ = CurrentLineNumber() - 1;
    return true;
}

QUORVANE_SIMD_END
#endif

std::unique_ptr<TLinkSource> MakeLinkListReader()
{
    return std::make_unique<TLinkListReader>();
}

void TLinkListReader::ResumeAfterMalformedPair()
{
    if (!std::exchange(AnchorLineMalformed_, false) || !ReadLine())
        return;
    if (CurrentLine().find("http://") != std::string::npos)
        CurrentLinePending_ = true;
}
