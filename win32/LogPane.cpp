#include "win32/LogPane.h"

#include "platform/WindowsText.h"

TLogPane::TLogPane(size_t capacity)
    : Lines_(capacity)
{
}

void TLogPane::Clear()
{
    Lines_.Clear();
    HasLines_ = false;
}

void TLogPane::AddLine(std::string_view line)
{
    Lines_.Add(line);
    HasLines_ = true;
}

std::wstring TLogPane::Text() const
{
    std::wstring text;
    if (DroppedLines() > 0)
        text = WideFromUtf8(TLogLines::OmittedLinesNote(DroppedLines())) + L"\r\n";
    std::string lines = Lines_.Joined("\r\n");
    text += WideFromAnsi(lines);
    // An empty last line must show too, so every line ends in its own break.
    if (HasLines_)
        text += L"\r\n";
    return text;
}

void TLogPane::ShowIn(HWND edit)
{
    if (!Lines_.TakeChanged())
        return;
    std::wstring text = Text();
    SetWindowTextW(edit, text.c_str());
    // The newest lines are the ones to see.
    int length = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, length, length);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}
