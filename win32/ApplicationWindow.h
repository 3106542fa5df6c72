#pragma once

// The application's own window, as the platform's application object keeps
// one: it is never seen on the screen (it has no size), but it carries the
// application's title and icon and stands for the program in the task bar
// and in Alt+Tab. The main window is owned by it and so has no entry of its
// own there. Choosing the entry brings up the main window, or the message box
// over it; minimising the entry hides the main window and restoring it brings
// the window back; closing it closes the main window. Knows nothing of what
// the main window holds.

#include "win32/Win32Api.h"

#include <string_view>

class TApplicationWindow {
public:
    // Creates the window, not yet shown, titled `title` (UTF-8), with the
    // program's icon (win32/ProgramIcon.h).
    // Throws std::runtime_error when the window or its class cannot be made.
    TApplicationWindow(HINSTANCE instance, std::string_view title);
    ~TApplicationWindow();
    TApplicationWindow(const TApplicationWindow&) = delete;
    TApplicationWindow& operator=(const TApplicationWindow&) = delete;

    HWND Handle() const { return Handle_; }
    // The window that activation and closing go on to; one it owns.
    void SetMainWindow(HWND window) { MainWindow_ = window; }
    // Puts the entry into the task bar; nothing appears on the screen and
    // the window active before stays active.
    void Show();

private:
    template <typename TOwner>
    friend LRESULT CALLBACK ForwardToOwner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Resized(WPARAM kind);
    void PassActivationOn();
    HWND WindowToActivate() const;

    HWND Handle_ = nullptr;
    HWND MainWindow_ = nullptr;
    bool MainWindowHidden_ = false;
};
