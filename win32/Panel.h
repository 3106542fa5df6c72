#pragma once

// A panel: a child window that paints its background, a raised bevel one
// pixel wide and its caption, vertically centred and aligned as the layout
// says. A click with the left button is told to the parent as WM_COMMAND
// with STN_CLICKED; the panel never takes the focus. Its caption is the
// window text (WM_SETTEXT repaints it).

#include "win32/CaptionPainting.h"
#include "win32/Win32Api.h"

#include <string>

class TPanel {
public:
    // Throws std::runtime_error when the window cannot be created.
    TPanel(HWND parent, int identifier, const RECT& bounds, const std::wstring& caption, const TCaptionLook& look);
    ~TPanel();
    TPanel(const TPanel&) = delete;
    TPanel& operator=(const TPanel&) = delete;

    HWND Handle() const { return Handle_; }

private:
    template <typename TOwner>
    friend LRESULT CALLBACK ForwardToOwner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void FinishClick(LPARAM point);

    HWND Handle_ = nullptr;
    TCaptionLook Look_;
    bool Pressed_ = false;
};
