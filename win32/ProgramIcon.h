#pragma once

// The program's icon, the executable's MAINICON, in the two sizes that the
// system shows: the small one in a title bar, the big one in Alt+Tab. Every
// top-level window of the program carries it, the ones the system makes for
// the program as well as its own. Knows nothing of which windows there are.

#include "win32/Win32Api.h"

// Gives the window the icon in both sizes (WM_SETICON), or none where the
// executable has no MAINICON. The icons are loaded once and kept for the
// life of the process, so any window may show them however long it lives.
void ShowProgramIcon(HWND window);

// While it lives, every dialog box that this thread activates without an
// icon of its own, such as a message box or the file chooser and the boxes
// it shows, carries the program's icon instead of the system's default one. The system
// makes those dialogs inside one call and shows them before that call
// returns, so a hook on the thread's activations is the one place where the
// program meets them in time; the hook is the thread's alone and goes with
// this object.
class TProgramIconOnDialogs {
public:
    TProgramIconOnDialogs();
    ~TProgramIconOnDialogs();
    TProgramIconOnDialogs(const TProgramIconOnDialogs&) = delete;
    TProgramIconOnDialogs& operator=(const TProgramIconOnDialogs&) = delete;

private:
    HHOOK Hook_;
};
