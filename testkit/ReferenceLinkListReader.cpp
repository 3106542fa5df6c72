#include "testkit/ReferenceLinkListReader.h"

#include "testkit/ReferenceLinkExtraction.h"

#include <algorithm>

namespace {

constexpr char EndOfFile = 0x1A;

bool IsBlank(const std::string& line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

}

void TReferenceLinkListReader::Open(const TSourceOpener& opener)
{
    try {
        std::unique_ptr<TByteSource> source = opener();
        Identity_ = source->Identity();
        ReadInput(*source);
        Opened_ = true;
    } catch (const ELinkConversionError& failure) {
        OpenFailure_ = failure;
    }
}

// A byte at a time, as text mode hands the bytes over: a CR is dropped, and
// is lone when the byte after it is there and is neither CR nor LF.
void TReferenceLinkListReader::ReadInput(TByteSource& source)
{
    TLine line;
    bool afterCarriageReturn = false;
    auto lineNumber = [this] { return static_cast<int64_t>(Lines_.size()) + 1; };
    char bytes[4096];
    for (;;) {
        size_t count = 0;
        try {
            count = source.Read(bytes, sizeof bytes);
        } catch (ELinkConversionError& failure) {
            failure.SetLine(lineNumber());
            ReadFailure_ = failure;
            return;
        }
        if (count == 0)
            break;
        for (size_t i = 0; i < count; ++i) {
            char byte = bytes[i];
            if (byte == EndOfFile)
                goto endOfInput;
            if (byte == '\r') {
                afterCarriageReturn = true;
                continue;
            }
            if (afterCarriageReturn && byte != '\n' && !LoneCarriageReturnLine_)
                LoneCarriageReturnLine_ = lineNumber();
            afterCarriageReturn = false;
            if (byte == '\n') {
                line.Bytes += byte;
                Lines_.push_back(std::move(line));
                line = {};
                continue;
            }
            if (line.Bytes.size() == MaxLineLength) {
                line.TooLong = true;
                goto endOfInput;
            }
            line.Bytes += byte;
        }
    }
endOfInput:
    if (!line.Bytes.empty())
        Lines_.push_back(std::move(line));
}

void TReferenceLinkListReader::ThrowIfUnopened() const
{
    if (OpenFailure_)
        throw *OpenFailure_;
    if (!Opened_)
        throw ELinkConversionError(TFailureKind::InputNotOpened);
}

bool TReferenceLinkListReader::AtEnd() const
{
    ThrowIfUnopened();
    return AtEnd_;
}

// The reader knows the input ends once it has looked past the last line,
// or has read the last line to its end without finding a LF.
const TReferenceLinkListReader::TLine* TReferenceLinkListReader::Reach(size_t at)
{
    if (at >= Lines_.size()) {
        if (ReadFailure_)
            throw *ReadFailure_;
        AtEnd_ = true;
        return nullptr;
    }
    const TLine& line = Lines_[at];
    if (at >= Reached_) {
        Reached_ = at + 1;
        if (LoneCarriageReturnLine_ == static_cast<int64_t>(Reached_))
            Warnings_.push_back({ TInputWarningKind::LoneCarriageReturn, *LoneCarriageReturnLine_ });
        if (line.TooLong || (Reached_ == Lines_.size() && !line.Bytes.ends_with('\n')))
            AtEnd_ = true;
    }
    return &line;
}

bool TReferenceLinkListReader::ReadLink(TLinkText& link)
{
    ThrowIfUnopened();
    AnchorMalformed_ = true;
    const size_t anchorAt = Next_;
    const TLine* anchor = Reach(anchorAt);
    const int64_t anchorLine = static_cast<int64_t>(anchorAt) + 1;
    // Blank lines end the list where nothing but blank lines follows them;
    // before a line that is not blank they are a malformed pair, and that
    // line is where the next pair starts.
    if (anchor && !anchor->TooLong && IsBlank(anchor->Bytes)) {
        size_t after = anchorAt + 1;
        const TLine* line = nullptr;
        while ((line = Reach(after)) && !line->TooLong && IsBlank(line->Bytes))
            ++after;
        if (line) {
            ++Pairs_;
            Next_ = after;
            throw ELinkConversionError(TFailureKind::MissingHttpMarker, {}, anchorLine);
        }
        anchor = nullptr;
    }
    if (!anchor) {
        if (Pairs_ > 0)
            return false;
        throw ELinkConversionError(TFailureKind::NoLinkInInput);
    }
    ++Pairs_;
    Next_ = anchorAt + 1;
    if (anchor->TooLong)
        throw ELinkConversionError(TFailureKind::LineTooLong, {}, anchorLine);
    std::string_view anchorText = ReferenceVisibleText(anchor->Bytes);
    try {
        // The address is looked for first: a line without either is missing it.
        std::string_view url = ReferenceExtractUrl(anchorText);
        link = TLinkText(url, ReferenceExtractTitle(anchorText), {});
    } catch (ELinkConversionError& failure) {
        failure.SetLine(anchorLine);
        throw;
    }
    AnchorMalformed_ = false;
    AnchorLine_ = anchorLine;
    const TLine* description = Reach(Next_);
    if (description) {
        ++Next_;
        if (description->TooLong)
            throw ELinkConversionError(TFailureKind::LineTooLong, {}, static_cast<int64_t>(Next_));
    } else {
        Warnings_.push_back({ TInputWarningKind::DescriptionLineMissing, anchorLine });
        description = anchor;
    }
    link.Description = ReferenceExtractDescription(ReferenceVisibleText(description->Bytes));
    return true;
}

void TReferenceLinkListReader::ResumeAfterMalformedLink()
{
    if (!AnchorMalformed_)
        return;
    AnchorMalformed_ = false;
    const TLine* next = Reach(Next_);
    if (next && next->Bytes.find("http://") == std::string::npos)
        ++Next_;
}

void TReferenceLinkListReader::Close()
{
    Opened_ = false;
    Identity_.reset();
}
