#include "win32/ExceptionDisplay.h"

#include "conversion/WindowsText.h"
#include "form/Form1Defaults.h"

void ShowException(HWND owner, const std::exception& failure)
{
    MessageBoxW(owner, WideFromUtf8(failure.what()).c_str(), WideFromUtf8(Form1Defaults().ApplicationTitle).c_str(),
        MB_ICONERROR | MB_OK);
}
