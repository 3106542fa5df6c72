#include "win32/ApplicationWindow.h"

#include "platform/WindowsText.h"
#include "win32/ProgramIcon.h"
#include "win32/WindowProcedure.h"

#include <stdexcept>

namespace {

constexpr wchar_t ClassName[] = L"TApplication";

// A caption, a system menu and a minimise box, so that the task bar offers
// to restore, minimise and close the entry; the window has no size, so none
// of it is ever drawn.
constexpr DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS;

}

TApplicationWindow::TApplicationWindow(HINSTANCE instance, std::string_view title)
{
    RegisterOwnedWindowClass<TApplicationWindow>(instance, ClassName, nullptr, "the application window's class");
    // In the middle of the desktop, over which the boxes it owns are centred.
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2;
    int y = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN) / 2;
    CreateWindowExW(0, ClassName, WideFromUtf8(title).c_str(), Style, x, y, 0, 0, nullptr, nullptr, instance, this);
    if (!Handle_)
        throw std::runtime_error("cannot create the application window");
    ShowProgramIcon(Handle_);
}

TApplicationWindow::~TApplicationWindow()
{
    if (Handle_)
        DestroyWindow(Handle_);
}

void TApplicationWindow::Show()
{
    // Visible, as the task bar lists only visible windows; never activated,
    // as it has nothing to take input with.
    ShowWindow(Handle_, SW_SHOWNA);
}

LRESULT TApplicationWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
        // The entry was chosen in the task bar or with Alt+Tab: what the user
        // wants is the main window, or the box it waits for.
        PassActivationOn();
        return 0;
    case WM_SIZE:
        Resized(wParam);
        return 0;
    case WM_CLOSE:
        // The task bar's close command ends the program as the main
        // window's close box does.
        if (!MainWindow_)
            break;
        SendMessageW(MainWindow_, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcW(Handle_, message, wParam, lParam);
}

// The system hides the popups that a minimised window owns; the main window
// is an owned window with a frame of its own, so it is hidden and shown
// here, to go and come back with the task-bar entry whatever its style.
void TApplicationWindow::Resized(WPARAM kind)
{
    if (!MainWindow_)
        return;
    if (kind == SIZE_MINIMIZED && IsWindowVisible(MainWindow_)) {
        ShowWindow(MainWindow_, SW_HIDE);
        MainWindowHidden_ = true;
        return;
    }
    if (kind != SIZE_RESTORED || !MainWindowHidden_)
        return;
    MainWindowHidden_ = false;
    ShowWindow(MainWindow_, SW_SHOW);
    if (GetActiveWindow() == Handle_)
        PassActivationOn();
}

// Activation, not the focus: the window activated puts the focus back where
// it was itself.
void TApplicationWindow::PassActivationOn()
{
    if (HWND target = WindowToActivate())
        SetActiveWindow(target);
}

// The window of the program that was active last, such as a message box;
// the main window when that one is gone or takes no input.
HWND TApplicationWindow::WindowToActivate() const
{
    auto takesInput = [](HWND window) { return window && IsWindowVisible(window) && IsWindowEnabled(window); };
    HWND last = GetLastActivePopup(Handle_);
    if (last != Handle_ && takesInput(last))
        return last;
    return takesInput(MainWindow_) ? MainWindow_ : nullptr;
}
