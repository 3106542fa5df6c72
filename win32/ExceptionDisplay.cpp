/*
 * Shows the exception's what() text in the application's modal box, with an error icon.
 */
#include "win32/ExceptionDisplay.h"

#include "form/ApplicationTitle.h"
#include "win32/ApplicationBox.h"

void ShowException(HWND application, const std::exception& failure)
{
    ShowApplicationBox(application, failure.what(), ApplicationTitle, MB_ICONERROR | MB_OK);
}
