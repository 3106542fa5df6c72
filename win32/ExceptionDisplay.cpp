#include "win32/ExceptionDisplay.h"

#include "win32/WideText.h"

void ShowException(HWND owner, const std::exception& failure)
{
    MessageBoxW(owner, WideFromUtf8(failure.what()).c_str(), WideFromUtf8(ApplicationTitle).c_str(),
        MB_ICONERROR | MB_OK);
}
