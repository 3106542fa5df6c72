#include "win32/ExceptionDisplay.h"

#include "form/Form1Defaults.h"
#include "win32/ApplicationBox.h"

void ShowException(HWND application, const std::exception& failure)
{
    ShowApplicationBox(application, failure.what(), Form1Defaults().ApplicationTitle, MB_ICONERROR | MB_OK);
}
