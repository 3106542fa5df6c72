#pragma once

// The program's last line of defence: an exception that escapes a message
// handler or the start-up is shown in a modal error box captioned with the
// application's title, and the program goes on (or, at start-up, ends
// normally). No C++ exception ever crosses a window procedure: the system's
// code between the window procedure and the message loop cannot pass one on.

#include "win32/ApplicationBox.h"
#include "win32/Win32Api.h"

#include <exception>

// The box: caption the application title, text the message (UTF-8), the
// error icon and an OK button, owned by the application window `application`
// (nullptr: no window yet).
void ShowException(HWND application, const std::exception& failure);

// Runs a window's handler of one message. An exception of the standard
// library's base class is shown in a box owned by the application window
// that the window belongs to and `failedResult` returned; any other kind ends
// the program, as it would anywhere else.
template <class THandler>
LRESULT HandleShowingExceptions(HWND window, LRESULT failedResult, THandler&& handler) noexcept
{
    try {
        return handler();
    } catch (const std::exception& failure) {
        ShowException(ApplicationWindowOf(window), failure);
        return failedResult;
    }
}
