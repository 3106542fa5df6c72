#include "LogPane.h"

#include "WideText.h"

namespace {

std::wstring CapacityText(size_t bytes)
{
    constexpr size_t Mebibyte = 1024 * 1024;
    if (bytes % Mebibyte == 0)
        return std::to_wstring(bytes / Mebibyte) + L" MiB";
    return std::to_wstring(bytes) + L" bytes";
}

}

TLogPane::TLogPane(size_t maxBytes)
    : MaxBytes_(maxBytes)
{
}

void TLogPane::Clear()
{
    Lines_.clear();
    Begin_ = 0;
    DroppedLines_ = 0;
    Changed_ = true;
}

void TLogPane::AddLine(std::string_view line)
{
    Lines_.append(line);
    Lines_ += "\r\n";
    Changed_ = true;
    if (Lines_.size() - Begin_ > MaxBytes_)
        DropEarliestLines();
}

// Dropping moves only the start mark; the bytes before it go once they are
// as many as those kept, so every byte is moved a bounded number of times.
void TLogPane::DropEarliestLines()
{
    while (Lines_.size() - Begin_ > MaxBytes_) {
        size_t end = Lines_.find("\r\n", Begin_);
        Begin_ = end + 2;
        ++DroppedLines_;
    }
    if (Begin_ > Lines_.size() - Begin_) {
        Lines_.erase(0, Begin_);
        Begin_ = 0;
    }
}

std::wstring TLogPane::Text() const
{
    std::wstring text;
    if (DroppedLines_ > 0) {
        text = L"(" + std::to_wstring(DroppedLines_) + L" earlier lines dropped: the log keeps the last "
            + CapacityText(MaxBytes_) + L")\r\n";
    }
    text += WideFromAnsi(std::string_view(Lines_).substr(Begin_));
    return text;
}

void TLogPane::ShowIn(HWND edit)
{
    if (!Changed_)
        return;
    Changed_ = false;
    std::wstring text = Text();
    SetWindowTextW(edit, text.c_str());
    // The newest lines are the ones to see.
    int length = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, length, length);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}
