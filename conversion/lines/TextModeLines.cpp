#include "conversion/lines/TextModeLines.h"

#include <algorithm>
#include <cstring>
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

void TTextModeLines::Open(std::unique_ptr<TByteSource> source, int64_t linesBefore)
{
    Source_ = std::move(source);
    Buffer_.Open(*Source_);
    CurrentLineNumber_ = LinesTaken_ = linesBefore;
}

namespace {

class TRestOfLines final : public TByteSource {
public:
    TRestOfLines(std::string untaken, std::unique_ptr<TByteSource> source, bool readOn)
        : Untaken_(std::move(untaken))
        , Source_(std::move(source))
        , ReadOn_(readOn)
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        if (Served_ == Untaken_.size())
            return ReadOn_ ? Source_->Read(buffer, capacity) : 0;
        size_t count = std::min(capacity, Untaken_.size() - Served_);
        std::memcpy(buffer, Untaken_.data() + Served_, count);
        Served_ += count;
        return count;
    }
    std::optional<TFileIdentity> Identity() const override { return Source_->Identity(); }

private:
    std::string Untaken_;
    size_t Served_ = 0;
    std::unique_ptr<TByteSource> Source_;
    bool ReadOn_;
};

}

std::unique_ptr<TByteSource> TTextModeLines::TakeRest()
{
    if (!Source_)
        return nullptr;
    std::string untaken(Buffer_.Untaken());
    bool readOn = !Buffer_.SourceExhausted();
    Buffer_.Close();
    return std::make_unique<TRestOfLines>(std::move(untaken), std::move(Source_), readOn);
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
