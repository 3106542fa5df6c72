#pragma once

// Helpers for driving the real window through its messages: pumping the
// thread's queue as the program's loop does, keys, clicks, and a watcher
// that finds the message boxes this thread opens, notes what they show and
// closes them, so a modal box never blocks a test.

#include "win32/Form1.h"
#include "win32/Win32Api.h"

#include <string>
#include <string_view>
#include <vector>

std::wstring Wide(std::string_view utf8);

// The control of the layout's name.
HWND Item(const TForm1& form, std::string_view name);
// The control's place within the client area of the window or, when
// `parent` names a control, within that control's bounds, as a form places
// the controls of a group box.
RECT PlaceIn(const TForm1& form, std::string_view name, std::string_view parent);
// The colour shown at a point of the control's client area, once the
// window has painted.
COLORREF ShownColour(HWND control, int x, int y);

void Pump(TForm1& form);
// A key pressed at the control that has the focus, Shift held as asked.
enum class TShift { Up, Down };
void PressKey(TForm1& form, WPARAM key, TShift shift = TShift::Up);
void ClickWithMouse(TForm1& form, HWND control);

struct TSeenBox {
    std::wstring Caption;
    std::wstring Text;
    HWND Owner = nullptr;
    bool OwnerEnabled = true;
    std::wstring LogWhileShown; // the text of the watched log pane
};

// While it lives, every message box of this thread is noted and closed.
class TMessageBoxWatcher {
public:
    explicit TMessageBoxWatcher(HWND logPane = nullptr);
    ~TMessageBoxWatcher();
    TMessageBoxWatcher(const TMessageBoxWatcher&) = delete;
    TMessageBoxWatcher& operator=(const TMessageBoxWatcher&) = delete;

    const std::vector<TSeenBox>& Seen() const { return Seen_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) noexcept;
    void Look();

    HWND LogPane_;
    UINT_PTR Timer_;
    std::vector<TSeenBox> Seen_;
};

// The path as a Windows program sees it: a path of the Linux file system
// under Wine goes through drive Z:.
std::wstring WindowsPath(const std::string& path);
