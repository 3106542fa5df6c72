#include "conversion/lines/TextModeLines.h"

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

bool TTextModeLines::Gather()
{
    try {
        return Buffer_.Gather();
    } catch (ELinkConversionError& failure) {
        failure.SetLine(LinesTaken_ + 1);
        throw;
    }
}

const TStructuralIndex& TTextModeLines::LineIndex() const
{
    const TLine& line = Buffer_.Current();
    // A line whose CR bytes were dropped in the buffer moves again when the
    // buffer is refilled.
    if (LineIndexLine_ != CurrentLineNumber_ || LineIndexBytes_ != line.Text.data()) {
        LineIndex_.Build(line.Text.data(), line.Text.size());
        LineIndexLine_ = CurrentLineNumber_;
        LineIndexBytes_ = line.Text.data();
    }
    return LineIndex_;
}
