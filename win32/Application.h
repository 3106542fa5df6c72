#pragma once

// The program from start to end: makes the application window with the
// application's title and icon, creates the one window as the main window,
// owned by it, shows both and runs the message loop until the main window is
// closed. An exception that escapes the window's creation or the loop is
// shown by the exception display, and the program still ends normally.

#include "win32/Form1.h"
#include "win32/Win32Api.h"

#include <functional>
#include <memory>

// The main window while the program runs; empty before and after.
extern TForm1* Form1;

// Creates the main window, to be owned by the application window `application`.
using TFormFactory = std::function<std::unique_ptr<TForm1>(HINSTANCE instance, HWND application)>;

// Returns the program's exit code: 0, whether the window was closed or an
// exception was shown.
int RunApplication(HINSTANCE instance, int showCommand, const TFormFactory& createForm);

// Dispatches the thread's messages, the window's keys first, until WM_QUIT.
void RunMessageLoop(TForm1& form);
// Dispatches the messages waiting now, as the loop would, and returns.
void DispatchWaitingMessages(TForm1& form);
