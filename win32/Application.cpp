/*
 * Runs the program from the creation of its windows to their end. RunApplication makes the
 * application window, has the factory build the form under it, publishes the form through Form1
 * and stays in the message loop until WM_QUIT. Both loops hand their messages to Dispatch, so keys
 * act alike in each.
 */
#include "win32/Application.h"

#include "form/ApplicationTitle.h"
#include "win32/ApplicationWindow.h"
#include "win32/ExceptionDisplay.h"

#include <commctrl.h>

TForm1* Form1 = nullptr;

namespace {

void Dispatch(TForm1& form, MSG& message)
{
    // A key the form takes is not translated, so a Tab that moves the focus yields no WM_CHAR for
    // the edit.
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
            // PeekMessageW has taken the WM_QUIT off the queue; posted again, it also ends the
            // RunMessageLoop further out.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(form, message);
    }
}

int RunApplication(HINSTANCE instance, int showCommand, const TFormFactory& createForm)
{
    // Outlives the main window it owns, and owns the box of a failure.
    std::unique_ptr<TApplicationWindow> application;
    try {
        InitializeControls();
        application = std::make_unique<TApplicationWindow>(instance, ApplicationTitle);
        std::unique_ptr<TForm1> form = createForm(instance, application->Handle());
        Form1 = form.get();
        application->SetMainWindow(form->Handle());
        application->Show();
        form->Show(showCommand);
        RunMessageLoop(*form);
        Form1 = nullptr;
    } catch (const std::exception& failure) {
        // Unwinding has destroyed any form by now, and the box below dispatches messages of its
        // own: the pointer must not dangle meanwhile.
        Form1 = nullptr;
        ShowException(application ? application->Handle() : nullptr, failure);
    }
    return 0;
}
