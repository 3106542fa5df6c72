#include "win32/Application.h"

// The command line and the previous instance play no part: the program
// takes everything from its window.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    return RunApplication(instance, showCommand, [](HINSTANCE forInstance, HWND application) {
        return std::make_unique<TForm1>(forInstance, TForm1Options { .Application = application });
    });
}
