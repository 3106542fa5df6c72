#include "conversion/TextModeLines.h"

#include <utility>

std::string_view VisibleText(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line.substr(0, line.find('\0'));
}

TTextModeLines::TTextModeLines(size_t bufferSize)
    : Buffer_(TLineRules::TextMode, bufferSize)
{
}

void TTextModeLines::Open(std::unique_ptr<TByteSource> source)
{
    Source_ = std::move(source);
    Buffer_.Open(*Source_);
}

// The current line stays readable after Close, as a run's last message may
// quote it.
void TTextModeLines::Close()
{
    if (!Source_)
        return;
    Buffer_.Close();
    Source_.reset();
}

std::string_view TTextModeLines::WithLineFeed(const TLine& line)
{
    return std::string_view(line.Text.data(), line.Text.size() + (line.EndedByLineFeed ? 1 : 0));
}

std::string_view TTextModeLines::CurrentLine() const
{
    return WithLineFeed(Buffer_.Current());
}

std::string_view TTextModeLines::PreviousLine() const
{
    return WithLineFeed(Buffer_.Previous());
}

bool TTextModeLines::ReadLine()
{
    try {
        if (!Buffer_.Next())
            return false;
    } catch (ELinkConversionError& failure) {
        failure.SetLine(LinesTaken_ + 1);
        throw;
    }
    CurrentLineNumber_ = ++LinesTaken_;
    // Only the first is kept: a file with old Mac line ends has one on every line.
    if (Buffer_.Current().LoneCarriageReturn && !FirstLoneCarriageReturnLine_) [[unlikely]]
        FirstLoneCarriageReturnLine_ = CurrentLineNumber_;
    return true;
}

std::string_view TTextModeLines::CurrentText() const
{
    const TLine& line = Buffer_.Current();
    if (!line.Indexed || Buffer_.BufferHoldsZeroByte())
        return VisibleText(CurrentLine());
    return line.Text;
}

const TStructuralIndex& TTextModeLines::CurrentIndex() const
{
    const TLine& line = Buffer_.Current();
    if (line.Indexed)
        return Buffer_.Index();
    // A line whose CR bytes were dropped in the buffer moves again when the
    // buffer is refilled.
    if (LineIndexLine_ != CurrentLineNumber_ || LineIndexBytes_ != line.Text.data()) {
        LineIndex_.Build(line.Text.data(), line.Text.size());
        LineIndexLine_ = CurrentLineNumber_;
        LineIndexBytes_ = line.Text.data();
    }
    return LineIndex_;
}
