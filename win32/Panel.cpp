/*
 * Runs a caption panel as a child window that behaves like a button. Messages reach HandleMessage,
 * which paints from the window text and the stored look, and tracks a press in Pressed_ until
 * release or loss of capture. FinishClick then decides whether the parent hears of a click.
 */
#include "win32/Panel.h"

#include "win32/ExceptionDisplay.h"
#include "win32/WindowText.h"
#include "win32/WindowProcedure.h"

#include <stdexcept>

namespace {

constexpr wchar_t ClassName[] = L"QuorvanePanel";

class TPaintScope {
public:
    explicit TPaintScope(HWND window)
        : Window_(window)
        , Context_(BeginPaint(window, &Paint_))
    {
    }
    ~TPaintScope() { EndPaint(Window_, &Paint_); }
    HDC Context() const { return Context_; }

private:
    HWND Window_;
    // Must stay declared before Context_: members initialise in this order, and a later Paint_
    // would zero what BeginPaint had filled in for EndPaint.
    PAINTSTRUCT Paint_ {};
    HDC Context_;
};

}

TPanel::TPanel(HWND parent, int identifier, const RECT& bounds, const std::wstring& caption, const TCaptionLook& look)
    : Look_(look)
{
    RegisterOwnedWindowClass<TPanel>(GetModuleHandleW(nullptr), ClassName, nullptr, "the panel's window class");
    CreateWindowExW(0, ClassName, caption.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left, bounds.top,
        bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(identifier)), GetModuleHandleW(nullptr), this);
    // The call's return value is dropped, so Handle_ has to be set from the pointer passed as the
    // creation parameter while the window is being made.
    if (!Handle_)
        throw std::runtime_error("cannot create a panel");
}

TPanel::~TPanel()
{
    if (Handle_)
        DestroyWindow(Handle_);
}

LRESULT TPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT: {
        // The default handling stores the new text first, because Paint reads it back from the
        // window.
        LRESULT result = DefWindowProcW(Handle_, message, wParam, lParam);
        InvalidateRect(Handle_, nullptr, FALSE);
        return result;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(Look_.Font);
    case WM_LBUTTONDOWN:
        Pressed_ = true;
        SetCapture(Handle_);
        return 0;
    case WM_LBUTTONUP:
        FinishClick(lParam);
        return 0;
    case WM_CAPTURECHANGED:
        Pressed_ = false;
        return 0;
    }
    return DefWindowProcW(Handle_, message, wParam, lParam);
}

void TPanel::Paint()
{
    TPaintScope paint(Handle_);
    RECT area {};
    GetClientRect(Handle_, &area);
    // The caption's inset holds the bevel.
    PaintCaption(paint.Context(), area, WindowText(Handle_), Look_);
    DrawEdge(paint.Context(), &area, BDR_RAISEDINNER, BF_RECT);
}

// A click is a press and a release over the panel, as with a button.
void TPanel::FinishClick(LPARAM point)
{
    // Copied before ReleaseCapture, whose WM_CAPTURECHANGED clears Pressed_ as well.
    bool wasPressed = Pressed_;
    Pressed_ = false;
    if (GetCapture() == Handle_)
        ReleaseCapture();
    RECT area {};
    GetClientRect(Handle_, &area);
    // Capture also delivers releases outside the panel, so coordinates are signed: a low word of
    // 0xFFFB means -5, not 65531.
    POINT where { static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point)) };
    if (!wasPressed || !PtInRect(&area, where))
        return;
    HWND parent = GetParent(Handle_);
    int identifier = GetDlgCtrlID(Handle_);
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(identifier, STN_CLICKED), reinterpret_cast<LPARAM>(Handle_));
}
