#include "testkit/ReferenceLinkListReader.h"

#include "testkit/ReferenceLinkExtraction.h"

#include <algorithm>
#include <utility>

namespace {

bool IsBlank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

}

TReferenceLinkListReader::TReferenceLinkListReader(size_t bufferSize)
    : Lines_(bufferSize)
{
}

void TReferenceLinkListReader::Open(const TSourceOpener& opener)
{
    try {
        Open(opener());
    } catch (const ELinkConversionError& failure) {
        OpenFailure_ = failure;
    }
}

void TReferenceLinkListReader::Open(std::unique_ptr<TByteSource> source)
{
    Lines_.Open(std::move(source));
}

void TReferenceLinkListReader::ThrowUnopened() const
{
    if (OpenFailure_)
        throw *OpenFailure_;
    throw ELinkConversionError(TFailureKind::InputNotOpened);
}

bool TReferenceLinkListReader::AtEnd() const
{
    ThrowIfUnopened();
    return Lines_.AtEnd();
}

void TReferenceLinkListReader::Close()
{
    Lines_.Close();
}

bool TReferenceLinkListReader::ReadLine()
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
bool TReferenceLinkListReader::SkipBlankLines()
{
    while (ReadLine()) {
        if (!IsBlank(CurrentLine()) || Lines_.CurrentLineTooLong()) {
            CurrentLinePending_ = true;
            return false;
        }
    }
    return true;
}

void TReferenceLinkListReader::ThrowAtCurrentLine(TFailureKind kind) const
{
    throw ELinkConversionError(kind, {}, CurrentLineNumber());
}

bool TReferenceLinkListReader::ReadLink(TLinkRecord& record)
{
    TLinkText link;
    if (!ReadLink(link))
        return false;
    record.Url.assign(link.Url);
    record.Title.assign(link.Title);
    record.Description.assign(link.Description);
    return true;
}

bool TReferenceLinkListReader::ReadLink(TLinkText& link)
{
    ThrowIfUnopened();
    if (!ReadLinkByLines(Link_))
        return false;
    link = Link_;
    return true;
}

bool TReferenceLinkListReader::ReadLinkByLines(TLinkRecord& record)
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
        record.Url.assign(ReferenceExtractUrl(anchor));
        record.Title.assign(ReferenceExtractTitle(anchor));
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
    record.Description.assign(ReferenceExtractDescription(Lines_.CurrentText()));
    return true;
}

void TReferenceLinkListReader::ResumeAfterMalformedPair()
{
    if (!std::exchange(AnchorLineMalformed_, false) || !ReadLine())
        return;
    if (CurrentLine().find("http://") != std::string::npos)
        CurrentLinePending_ = true;
}
