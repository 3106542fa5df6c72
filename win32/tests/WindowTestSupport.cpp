#include "win32/tests/WindowTestSupport.h"

#include "win32/Application.h"
#include "conversion/WindowsText.h"
#include "win32/WindowText.h"

std::wstring Wide(std::string_view utf8)
{
    return WideFromUtf8(utf8);
}

HWND Item(const TForm1& form, std::string_view name)
{
    return GetDlgItem(form.Handle(), TForm1::ControlIdentifier(name));
}

RECT PlaceIn(const TForm1& form, std::string_view name, std::string_view parent)
{
    RECT bounds {};
    GetWindowRect(Item(form, name), &bounds);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&bounds), 2);
    if (!parent.empty()) {
        RECT parentBounds {};
        GetWindowRect(Item(form, parent), &parentBounds);
        MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&parentBounds), 2);
        OffsetRect(&bounds, -parentBounds.left, -parentBounds.top);
    }
    return bounds;
}

COLORREF ShownColour(HWND control, int x, int y)
{
    RedrawWindow(GetAncestor(control, GA_ROOT), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC context = GetDC(control);
    COLORREF colour = GetPixel(context, x, y);
    ReleaseDC(control, context);
    return colour;
}

void Pump(TForm1& form)
{
    DispatchWaitingMessages(form);
}

namespace {

void HoldShift(TShift shift)
{
    BYTE keys[256] {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift == TShift::Down ? 0x80 : 0;
    keys[VK_LSHIFT] = keys[VK_SHIFT];
    SetKeyboardState(keys);
}

}

void PressKey(TForm1& form, WPARAM key, TShift shift)
{
    HoldShift(shift);
    HWND target = GetFocus();
    UINT scanCode = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, key, 1 | (scanCode << 16));
    Pump(form);
    PostMessageW(GetFocus(), WM_KEYUP, key, 1 | (scanCode << 16) | (3u << 30));
    Pump(form);
    HoldShift(TShift::Up);
}

void ClickWithMouse(TForm1& form, HWND control)
{
    LPARAM inside = MAKELPARAM(3, 3);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    PostMessageW(control, WM_LBUTTONUP, 0, inside);
    Pump(form);
}

namespace {

TMessageBoxWatcher* ActiveWatcher = nullptr;

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found) noexcept
{
    wchar_t className[16] {};
    GetClassNameW(window, className, 16);
    if (std::wstring_view(className) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The box's text is the one static control that holds text; the other
// shows the icon.
BOOL CALLBACK FindText(HWND child, LPARAM text) noexcept
{
    wchar_t className[16] {};
    GetClassNameW(child, className, 16);
    std::wstring childText = WindowText(child);
    if (_wcsicmp(className, L"Static") != 0 || childText.empty())
        return TRUE;
    *reinterpret_cast<std::wstring*>(text) = childText;
    return FALSE;
}

}

TMessageBoxWatcher::TMessageBoxWatcher(HWND logPane)
    : LogPane_(logPane)
    , Timer_(SetTimer(nullptr, 0, 50, Tick))
{
    ActiveWatcher = this;
}

TMessageBoxWatcher::~TMessageBoxWatcher()
{
    KillTimer(nullptr, Timer_);
    ActiveWatcher = nullptr;
}

void CALLBACK TMessageBoxWatcher::Tick(HWND, UINT, UINT_PTR, DWORD) noexcept
{
    if (ActiveWatcher)
        ActiveWatcher->Look();
}

void TMessageBoxWatcher::Look()
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMessageBox, reinterpret_cast<LPARAM>(&box));
    if (!box)
        return;
    TSeenBox seen;
    seen.Caption = WindowText(box);
    EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&seen.Text));
    seen.Owner = GetWindow(box, GW_OWNER);
    seen.OwnerEnabled = seen.Owner && IsWindowEnabled(seen.Owner);
    if (LogPane_)
        seen.LogWhileShown = WindowText(LogPane_);
    Seen_.push_back(seen);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

std::wstring WindowsPath(const std::string& path)
{
    std::wstring wide = WideFromUtf8(path);
    if (wide.empty() || wide[0] != L'/')
        return wide;
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    return L"Z:" + wide;
}
