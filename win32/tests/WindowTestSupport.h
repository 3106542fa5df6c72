#pragma once

// Helpers for driving the real window through its messages: pumping the
// thread's queue as the program's loop does, keys, clicks, and a watcher
// that finds the message boxes this thread opens, notes what they show and
// closes them, so a modal box never blocks a test.

#include "win32/Form1.h"
#include "win32/Win32Api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

std::wstring Wide(std::string_view utf8);

// The control of the layout's name.
HWND Item(const TForm1& form, std::string_view name);
// The control's place within the client area of the window or, when
// `parent` names a control, within that control's bounds, as a form places
// the controls of a group box.
RECT PlaceIn(const TForm1& form, std::string_view name, std::string_view parent);
// The colour shown at a point of the control's client area, once the
// window has painted.
COLORREF ShownColour(HWND control, int x, int y);

void Pump(TForm1& form);
// A key pressed at the control that has the focus, Shift held as asked.
enum class TShift { Up, Down };
void PressKey(TForm1& form, WPARAM key, TShift shift = TShift::Up);
void ClickWithMouse(TForm1& form, HWND control);

// What a window answers WM_GETICON with.
struct TWindowIcons {
    HICON Big = nullptr;   // ICON_BIG
    HICON Small = nullptr; // ICON_SMALL
};
TWindowIcons IconsOf(HWND window);

struct TSeenBox {
    std::wstring Caption;
    std::wstring Text;
    bool LinesFit = true; // each line of Text fits the box's width: the box breaks none itself
    HWND Owner = nullptr;
    std::wstring OwnerTitle;
    bool OwnerEnabled = true;
    // Of the watched window, if any: whether it took input, and its log.
    bool WindowEnabled = true;
    std::wstring LogWhileShown;
    TWindowIcons Icons;
};

// What a box shows and who owns it, as far as the box itself tells.
TSeenBox SeenBox(HWND box);

// Calls `look` at each tick of a timer of this thread while it lives: a
// thread's timer ticks in the message loop of a dialog the code under test
// runs inside one call, where nothing else of the test can act.
class TThreadTicker {
public:
    TThreadTicker(UINT milliseconds, std::function<void()> look);
    ~TThreadTicker();
    TThreadTicker(const TThreadTicker&) = delete;
    TThreadTicker& operator=(const TThreadTicker&) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) noexcept;

    std::function<void()> Look_;
    UINT_PTR Timer_;
};

// While it lives, every message box of this thread is noted and closed.
class TMessageBoxWatcher {
public:
    explicit TMessageBoxWatcher(const TForm1* watched = nullptr);
    TMessageBoxWatcher(const TMessageBoxWatcher&) = delete;
    TMessageBoxWatcher& operator=(const TMessageBoxWatcher&) = delete;

    const std::vector<TSeenBox>& Seen() const { return Seen_; }

private:
    void Look();

    const TForm1* Watched_;
    std::vector<TSeenBox> Seen_;
    TThreadTicker Ticker_ { 50, [this] { Look(); } };
};

// Drives the system's open dialog of this thread as a user does, one step
// at each tick of a timer while the dialog runs its own loop: a step types a
// path into the file name box, or chooses an entry of the list, and presses
// Enter. After the last step the dialog is cancelled if it is still open. A
// box the dialog shows meanwhile is noted and closed with OK.
class TOpenDialogDriver {
public:
    enum class TAction { Type, Choose };
    struct TStep {
        TAction Action;
        std::wstring Text;
    };

    explicit TOpenDialogDriver(std::vector<TStep> steps);
    TOpenDialogDriver(const TOpenDialogDriver&) = delete;
    TOpenDialogDriver& operator=(const TOpenDialogDriver&) = delete;

    bool SawDialog() const { return SawDialog_; }
    // The dialog itself, as first seen.
    const TSeenBox& Dialog() const { return Dialog_; }
    // What the file name box held each time Enter was pressed.
    const std::vector<std::wstring>& Entered() const { return Entered_; }
    const std::vector<TSeenBox>& Boxes() const { return Boxes_; }

private:
    void Look();
    void Take(HWND dialog, const TStep& step);

    std::vector<TStep> Steps_;
    size_t Next_ = 0;
    bool EnterDue_ = false;
    bool Cancelled_ = false;
    bool SawDialog_ = false;
    TSeenBox Dialog_;
    std::vector<std::wstring> Entered_;
    std::vector<TSeenBox> Boxes_;
    TThreadTicker Ticker_ { 100, [this] { Look(); } };
};

// The path as a Windows program sees it: a path of the Linux file system
// under Wine goes through drive Z:.
std::wstring WindowsPath(const std::string& path);

// Directories nested inside `base` until the full path is longer than the
// 260 characters that the ANSI file functions take, with files written and
// read through the "\\?\" form; everything in them is removed at the end.
// Throws std::runtime_error when the system refuses a directory or a file.
class TDeepDirectory {
public:
    explicit TDeepDirectory(const std::filesystem::path& base);
    ~TDeepDirectory();
    TDeepDirectory(const TDeepDirectory&) = delete;
    TDeepDirectory& operator=(const TDeepDirectory&) = delete;

    // The path in the ANSI code page, as a user would type it.
    const std::string& Path() const { return Path_; }
    // The part below `base`, as typed relative to it.
    const std::string& BelowBase() const { return BelowBase_; }
    std::string operator/(std::string_view name) const { return Path_ + "\\" + std::string(name); }

    void Write(std::string_view name, std::string_view bytes) const;
    // The file's bytes; empty when there is no such file.
    std::string Read(std::string_view name) const;

private:
    std::wstring Extended(std::string_view name) const;

    std::string Path_;
    std::string BelowBase_;
    std::wstring Top_; // the outermost of the nested directories, "\\?\" form
};

// Whether both icons are the program's MAINICON at the sizes that the system
// shows: images of those sizes, drawn as the resource's images of those
// sizes draw.
::testing::AssertionResult AreTheProgramsIcons(const TWindowIcons& icons);

// The ink of the text that a control shows: the sum over the pixels of its
// client area, inset by `inset` pixels, of how far each lies from
// `background` towards `text`. Read from the screen once the window has painted.
double ShownInk(HWND control, int inset, COLORREF background, COLORREF text);
// Where the text lies that the part `within` of a control's client area
// shows: the smallest rectangle, in client coordinates, that holds every
// pixel there at least a tenth of the way from `background` to `text`;
// empty when there is none.
RECT ShownInkBounds(HWND control, const RECT& within, COLORREF background, COLORREF text);
// The same measure of `caption` drawn in `font` with those colours, on one
// line, in a bitmap of its own.
double DrawnInk(HFONT font, const std::wstring& caption, COLORREF background, COLORREF text);
