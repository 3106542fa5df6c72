/*
 * Lines are appended until the capacity is reached; from then on each new line overwrites the
 * oldest, and reading starts at Oldest_.
 */
#include "form/LogLines.h"

#include <algorithm>
#include <utility>

// At least one line is kept, as Add divides by the capacity.
TLogLines::TLogLines(size_t capacity)
    : Capacity_(std::max<size_t>(capacity, 1))
{
}

void TLogLines::Clear()
{
    Lines_.clear();
    Oldest_ = 0;
    Omitted_ = 0;
    Changed_ = true;
}

void TLogLines::Add(std::string_view line)
{
    Changed_ = true;
    if (Lines_.size() < Capacity_) {
        Lines_.emplace_back(line);
        return;
    }
    // With capacity 3 holding a, b, c, adding d replaces a and moves Oldest_ to 1, so Joined gives
    // b, c, d.
    Lines_[Oldest_].assign(line);
    Oldest_ = (Oldest_ + 1) % Capacity_;
    ++Omitted_;
}

std::string TLogLines::Joined(std::string_view separator) const
{
    size_t size = 0;
    for (const std::string& line : Lines_)
        size += line.size() + separator.size();
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < Lines_.size(); ++i) {
        if (i > 0)
            text += separator;
        text += Lines_[(Oldest_ + i) % Lines_.size()];
    }
    return text;
}

bool TLogLines::TakeChanged()
{
    return std::exchange(Changed_, false);
}

std::string TLogLines::OmittedLinesNote(uint64_t count)
{
    return "(앞의 " + std::to_string(count) + "줄은 생략되었습니다.)";
}
