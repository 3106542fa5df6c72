#pragma once

// The application's modal message box: owned by the application window, as
// the platform's application object owns its boxes, with every other window
// of the thread disabled while it is up, so that the main window takes no
// input, and the window that was active before active again once it closes.
// The box carries the program's icon in its title bar, as every window of
// the program does; its own icon, beside the text, stays the one its type asks for.

#include "win32/Win32Api.h"

#include <string_view>

// Shows the box (texts UTF-8) and returns the button chosen, as MessageBoxW
// does. `application` may be null while the program has no window yet.
int ShowApplicationBox(HWND application, std::string_view text, std::string_view caption, UINT type);

// The application window that a window belongs to: the last in the chain of
// owners of its top-level window, or that window itself when none owns it.
// GA_ROOTOWNER follows owners only through popups, and the main window is none.
HWND ApplicationWindowOf(HWND window);
