#pragma once

// The main window, Form1: the fields of a run, the file chooser's panel, the
// convert button, the information box with the status panel, and the log.
// It builds every control from the layout table, owns their windows, and is
// the run's view: the run touches the window only through the four TRunView
// operations. It checks no field; every failure of a run is the run's to show.

#include "conversion/base/Conversion.h"
#include "form/RunView.h"
#include "win32/DrawingTools.h"
#include "win32/FileChooser.h"
#include "win32/InputMethod.h"
#include "win32/LogPane.h"
#include "win32/Panel.h"
#include "win32/Win32Api.h"

#include <memory>
#include <string_view>
#include <vector>

enum class TClosing {
    EndsProgram,        // the main window: closing it ends the message loop
    LeavesProgramGoing, // a window of the tests
};

struct TForm1Options {
    TChooseFileFunction ChooseFile = ChooseFileToOpen;
    TClosing Closing = TClosing::EndsProgram;
    // The application window, which owns the window, its task-bar entry and
    // its message boxes; none: the window stands alone and owns its boxes.
    HWND Application = nullptr;
};

class TForm1 final : public TRunView {
public:
    // Creates the window, hidden, with every control and its start text.
    // Throws std::runtime_error when a window, class or font cannot be made.
    explicit TForm1(HINSTANCE instance, TForm1Options options = {});
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return Handle_; }
    // Shows the window where the layout puts it, the focus in the first field.
    void Show(int showCommand);
    // The window's keys that no control handles itself: Tab and Shift+Tab
    // through the fields, Enter for the convert button. Returns true when the
    // message was taken and must not be dispatched.
    bool TranslateKey(const MSG& message);

    // The control's identifier, as GetDlgItem takes it, for the layout's name.
    static int ControlIdentifier(std::string_view name);

    void Button1Click(HWND sender);
    void Panel5Click(HWND sender);

    void ClearLog() override;
    void ShowStatus(std::string_view text) override;
    void AddLogLine(std::string_view text) override;
    void ShowErrorBox(std::string_view text, std::string_view caption) override;

private:
    template <typename TOwner>
    friend LRESULT CALLBACK ForwardToOwner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleCommand(WPARAM wParam, LPARAM lParam);
    LRESULT ColorStatic(HDC context, HWND control);
    void DrawLabel(const DRAWITEMSTRUCT& item);
    void Activate(WPARAM state);

    void CreateControls();
    void CreateControl(const TControlLayout& control);
    HWND CreateSystemControl(const TControlLayout& control, const wchar_t* className, DWORD style, DWORD extendedStyle);
    RECT BoundsInWindow(const TControlLayout& control);
    RECT SizedToText(const TControlLayout& control);
    TCaptionLook CaptionLook(const TControlLayout& control);
    HWND Control(std::string_view name) const;
    // Which way the focus goes through FocusCycle_.
    enum class TFocusDirection {
        Forwards,  // Tab
        Backwards, // Shift+Tab
    };
    void MoveFocus(TFocusDirection direction);
    bool IsEditField(HWND control) const;

    HWND Handle_ = nullptr;
    TForm1Options Options_;
    TDrawingTools Tools_;

    HWND Button1 = nullptr;
    HWND Memo1 = nullptr;
    HWND GroupBox1 = nullptr;
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND Label3 = nullptr;
    std::unique_ptr<TPanel> Panel1;
    HWND Edit4 = nullptr;
    std::unique_ptr<TPanel> Panel2;
    HWND Edit1 = nullptr;
    std::unique_ptr<TPanel> Panel3;
    HWND Edit2 = nullptr;
    std::unique_ptr<TPanel> Panel4;
    HWND Edit3 = nullptr;
    std::unique_ptr<TPanel> Panel5;
    HWND Edit5 = nullptr;
    TFileChooserState OpenDialog1;
    HWND Edit6 = nullptr;
    std::unique_ptr<TPanel> Panel6;
    std::unique_ptr<TPanel> Panel7;

    TLogPane Log_;
    TInputMethodRequest InputMethod_;
    std::vector<HWND> FocusCycle_;
    HWND LastFocus_ = nullptr;
};
