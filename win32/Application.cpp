#include "win32/Application.h"

#include "win32/ExceptionDisplay.h"

#include <commctrl.h>

TForm1* Form1 = nullptr;

namespace {

void Dispatch(TForm1& form, MSG& message)
{
    if (form.TranslateKey(message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// The themed look of common controls 6, which the manifest asks for.
void InitializeControls()
{
    INITCOMMONCONTROLSEX controls {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
}

}

void RunMessageLoop(TForm1& form)
{
    MSG message {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(form, message);
}

void DispatchWaitingMessages(TForm1& form)
{
    MSG message {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(form, message);
    }
}

int RunApplication(HINSTANCE instance, int showCommand, const TFormFactory& createForm)
{
    try {
        InitializeControls();
        std::unique_ptr<TForm1> form = createForm(instance);
        Form1 = form.get();
        form->Show(showCommand);
        RunMessageLoop(*form);
        Form1 = nullptr;
    } catch (const std::exception& failure) {
        Form1 = nullptr;
        ShowException(nullptr, failure);
    }
    return 0;
}
