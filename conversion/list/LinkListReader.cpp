#include "conversion/list/LinkListReader.h"

#include "conversion/list/LinkExtraction.h"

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
        Lines_.Open(opener());
    } catch (const ELinkConversionError& failure) {
        OpenFailure_ = failure;
    }
}

void TLinkListReader::Continue(std::unique_ptr<TByteSource> bytes, const TListPosition& position)
{
    Lines_.Open(std::move(bytes), position.LinesBefore);
    PairsRead_ = position.PairsBefore ? 1 : 0;
    LoneCarriageReturnWarned_ = position.LoneCarriageReturnWarned;
}

std::optional<TListRest> TLinkListReader::TakeListRest()
{
    if (!Lines_.IsOpen() || !BetweenPairs_ || CurrentLinePending_ || Lines_.AtEnd())
        return std::nullopt;
    TListPosition position { LastLine(), PairsRead_ > 0, LoneCarriageReturnWarned_ };
    return TListRest { Lines_.TakeRest(), position };
}

void TLinkListReader::AddListWarnings(const std::vector<TInputWarning>& warnings)
{
    Warnings_.insert(Warnings_.end(), warnings.begin(), warnings.end());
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

// Skips the blank current line and those after it. Returns true when they
// reach the end of the input; otherwise the first line that is not blank
// is left current, for the next ReadLine.
bool TLinkListReader::SkipBlankLines()
{
    while (ReadLine()) {
        if (!IsBlank(Lines_.CurrentLine()) || Lines_.CurrentLineTooLong()) {
            CurrentLinePending_ = true;
            return false;
        }
    }
    return true;
}

void TLinkListReader::ThrowAtCurrentLine(TFailureKind kind) const
{
    throw ELinkConversionError(kind, {}, Lines_.CurrentLineNumber());
}

// An editor's final line break, or blank lines, after the last link end the
// input; before any link they mean that there is none. Returns false at the
// end of the links, with the anchor line current otherwise.
bool TLinkListReader::ReadAnchorLine()
{
    AnchorLineMalformed_ = true;
    bool found = ReadLine();
    if (found)
        BetweenPairs_ = false;
    if (!found || (IsBlank(Lines_.CurrentLine()) && !Lines_.CurrentLineTooLong())) {
        int64_t blankLine = Lines_.CurrentLineNumber();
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
    return true;
}

bool TLinkListReader::ReadLink(TLinkText& link)
{
    ThrowIfUnopened();
    if (!ReadAnchorLine())
        return false;
    TAnchorPlaces anchorPlaces;
    try {
        anchorPlaces = PlaceAnchorValues(Lines_.CurrentIndex(), Lines_.CurrentText());
    } catch (ELinkConversionError& failure) {
        failure.SetLine(Lines_.CurrentLineNumber());
        throw;
    }
    AnchorLineMalformed_ = false;
    AnchorLineNumber_ = Lines_.CurrentLineNumber();
    // Without its description line the anchor line serves for both, as the
    // format has it; a list cut short, or still being written, shows so.
    bool described = ReadLine();
    if (!described)
        Warnings_.push_back({ TInputWarningKind::DescriptionLineMissing, Lines_.CurrentLineNumber() });
    if (Lines_.CurrentLineTooLong())
        ThrowAtCurrentLine(TFailureKind::LineTooLong);
    std::string_view text = Lines_.CurrentText();
    TValuePlace description = PlaceDescription(Lines_.CurrentIndex(), text);
    // Reading the description may have moved the anchor line out of the buffer.
    std::string_view anchor = described ? Lines_.PreviousLine() : Lines_.CurrentLine();
    const TValuePlace& url = anchorPlaces.Url;
    const TValuePlace& title = anchorPlaces.Title;
    link.Url = url.In(anchor);
    link.Title = title.In(anchor);
    link.Description = description.In(text);
    link.PlainValues = (url.Escaped ? 0 : TLinkText::PlainUrl) | (title.Escaped ? 0 : TLinkText::PlainTitle)
        | (description.Escaped ? 0 : TLinkText::PlainDescription);
    BetweenPairs_ = described;
    return true;
}

std::unique_ptr<TLinkSource> MakeLinkListReader()
{
    return std::make_unique<TLinkListReader>();
}

void TLinkListReader::ResumeAfterMalformedLink()
{
    if (!std::exchange(AnchorLineMalformed_, false) || !ReadLine())
        return;
    std::string_view line = Lines_.CurrentLine();
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (FindHttpMarker(Lines_.CurrentIndex(), line) != line.data() + line.size())
        CurrentLinePending_ = true;
    else
        BetweenPairs_ = true;
}
