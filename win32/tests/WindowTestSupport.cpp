#include "win32/tests/WindowTestSupport.h"

#include "tests/TestSupport.h"

#include "win32/Application.h"
#include "platform/WindowsText.h"
#include "win32/WindowText.h"

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <map>
#include <cstdlib>
#include <stdexcept>

std::wstring Wide(std::string_view utf8)
{
    return WideFromUtf8(utf8);
}

HWND Item(const TForm1& form, std::string_view name)
{
    return GetDlgItem(form.Handle(), TForm1::ControlIdentifier(name));
}

// Both rectangles are first brought into the form's client coordinates and then subtracted: a
// control at (30, 50) in a parent at (20, 40) is at (10, 10). The parent's outer corner counts,
// not its client area. With an empty parent name the place in the form is returned.
RECT PlaceIn(const TForm1& form, std::string_view name, std::string_view parent)
{
    RECT bounds {};
    GetWindowRect(Item(form, name), &bounds);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&bounds), 2);
    if (!parent.empty()) {
        RECT parentBounds {};
        GetWindowRect(Item(form, parent), &parentBounds);
        MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&parentBounds), 2);
        OffsetRect(&bounds, -parentBounds.left, -parentBounds.top);
    }
    return bounds;
}

COLORREF ShownColour(HWND control, int x, int y)
{
    // Paints the whole top-level window at once, so the pixel read below is not one from before
    // the last change.
    RedrawWindow(GetAncestor(control, GA_ROOT), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC context = GetDC(control);
    COLORREF colour = GetPixel(context, x, y);
    ReleaseDC(control, context);
    return colour;
}

void Pump(TForm1& form)
{
    DispatchWaitingMessages(form);
}

namespace {

// SetKeyboardState changes the table of the calling thread only. The table is read first so that
// the other keys keep their state; the high bit, 0x80, means that a key is down.
void HoldShift(TShift shift)
{
    BYTE keys[256] {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift == TShift::Down ? 0x80 : 0;
    keys[VK_LSHIFT] = keys[VK_SHIFT];
    SetKeyboardState(keys);
}

}

void PressKey(TForm1& form, WPARAM key, TShift shift)
{
    HoldShift(shift);
    HWND target = GetFocus();
    // The low word of the message's LPARAM is the repeat count and the scan code starts at bit 16,
    // so a scan code of 0x0F gives 0x000F0001. The release also sets bits 30 and 31, for a key
    // that was down and now goes up: 0xC00F0001.
    UINT scanCode = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, key, 1 | (scanCode << 16));
    Pump(form);
    // The focus is asked for again, as the key press may have moved it; the release goes to the
    // window that has it now.
    PostMessageW(GetFocus(), WM_KEYUP, key, 1 | (scanCode << 16) | (3u << 30));
    Pump(form);
    HoldShift(TShift::Up);
}

void ClickWithMouse(TForm1& form, HWND control)
{
    // Client coordinates, just inside the control's corner. Press and release are both queued
    // before the pump, so the release is already waiting if the press starts a message loop of its
    // own.
    LPARAM inside = MAKELPARAM(3, 3);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, inside);
    PostMessageW(control, WM_LBUTTONUP, 0, inside);
    Pump(form);
}

namespace {

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found) noexcept
{
    wchar_t className[16] {};
    GetClassNameW(window, className, 16);
    // #32770 is the window class of the system's dialogs, message boxes among them. The search
    // ends at the first visible one.
    if (std::wstring_view(className) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The box's text is the one static control that holds text; the other
// shows the icon.
BOOL CALLBACK FindText(HWND child, LPARAM text) noexcept
{
    wchar_t className[16] {};
    GetClassNameW(child, className, 16);
    if (_wcsicmp(className, L"Static") != 0 || WindowText(child).empty())
        return TRUE;
    *reinterpret_cast<HWND*>(text) = child;
    return FALSE;
}

// Whether each of the text's lines, in the control's font, fits its width,
// so that the box breaks no line itself: a break it makes may fall inside a
// Korean word.
bool LinesFit(HWND control)
{
    RECT client {};
    GetClientRect(control, &client);
    HDC context = GetDC(control);
    HGDIOBJ before = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    bool fit = true;
    std::wstring text = WindowText(control);
    for (size_t start = 0; start <= text.size() && fit;) {
        size_t end = std::min(text.find(L'\n', start), text.size());
        SIZE size {};
        GetTextExtentPoint32W(context, text.data() + start, static_cast<int>(end - start), &size);
        fit = size.cx <= client.right;
        start = end + 1;
    }
    SelectObject(context, before);
    ReleaseDC(control, context);
    return fit;
}

}

namespace {

// A thread timer's procedure is told only the timer's id.
std::map<UINT_PTR, std::function<void()>*>& Tickers()
{
    // Shared by the tickers: each enters its own function under its timer's id, and Tick finds it
    // there.
    static std::map<UINT_PTR, std::function<void()>*> tickers;
    return tickers;
}

}

// A tick comes only when the thread dispatches messages, so none can arrive between SetTimer and
// the entry in the map. The map holds the address of Look_, which must therefore stay where it is
// until the destructor has removed the entry.
TThreadTicker::TThreadTicker(UINT milliseconds, std::function<void()> look)
    : Look_(std::move(look))
    , Timer_(SetTimer(nullptr, 0, milliseconds, Tick))
{
    Tickers()[Timer_] = &Look_;
}

TThreadTicker::~TThreadTicker()
{
    KillTimer(nullptr, Timer_);
    Tickers().erase(Timer_);
}

void CALLBACK TThreadTicker::Tick(HWND, UINT, UINT_PTR timer, DWORD) noexcept
{
    // KillTimer does not take back a WM_TIMER that is already in the queue, so an id without an
    // entry is passed over.
    if (auto ticker = Tickers().find(timer); ticker != Tickers().end())
        (*ticker->second)();
}

TMessageBoxWatcher::TMessageBoxWatcher(const TForm1* watched)
    : Watched_(watched)
{
}

// The handles still belong to the window and are not the caller's to destroy.
TWindowIcons IconsOf(HWND window)
{
    return { reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)),
        reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0)) };
}

TSeenBox SeenBox(HWND box)
{
    TSeenBox seen;
    seen.Caption = WindowText(box);
    HWND text = nullptr;
    EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(&text));
    if (text) {
        seen.Text = WindowText(text);
        seen.LinesFit = LinesFit(text);
    }
    seen.Owner = GetWindow(box, GW_OWNER);
    seen.OwnerTitle = seen.Owner ? WindowText(seen.Owner) : L"";
    seen.OwnerEnabled = seen.Owner && IsWindowEnabled(seen.Owner);
    seen.Icons = IconsOf(box);
    return seen;
}

// Handles at most one box a call, and does nothing when none shows. The OK is posted, so the box
// closes only after Look has returned and everything has been recorded.
void TMessageBoxWatcher::Look()
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMessageBox, reinterpret_cast<LPARAM>(&box));
    if (!box)
        return;
    TSeenBox seen = SeenBox(box);
    if (Watched_) {
        seen.WindowEnabled = IsWindowEnabled(Watched_->Handle());
        seen.LogWhileShown = WindowText(Item(*Watched_, "Memo1"));
    }
    Seen_.push_back(seen);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

namespace {

// The open dialog, told from the boxes it shows by its file name box, and
// those boxes.
struct TThreadDialogs {
    HWND OpenDialog = nullptr;
    std::vector<HWND> Boxes;
};

// Returns TRUE for each window, so the enumeration goes through all the thread's windows and
// gathers the boxes as well as the open dialog.
BOOL CALLBACK SortDialog(HWND window, LPARAM dialogs) noexcept
{
    wchar_t className[16] {};
    GetClassNameW(window, className, 16);
    if (std::wstring_view(className) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    auto* sorted = reinterpret_cast<TThreadDialogs*>(dialogs);
    if (GetDlgItem(window, cmb13))
        sorted->OpenDialog = window;
    else
        sorted->Boxes.push_back(window);
    return TRUE;
}

struct TClassSearch {
    const wchar_t* ClassName;
    HWND Found = nullptr;
};

BOOL CALLBACK FindChildOfClass(HWND child, LPARAM search) noexcept
{
    auto* wanted = reinterpret_cast<TClassSearch*>(search);
    wchar_t className[32] {};
    GetClassNameW(child, className, 32);
    if (_wcsicmp(className, wanted->ClassName) != 0)
        return TRUE;
    wanted->Found = child;
    return FALSE;
}

// The first window of the class inside `parent`, at any depth.
HWND Descendant(HWND parent, const wchar_t* className)
{
    TClassSearch search { className };
    EnumChildWindows(parent, FindChildOfClass, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// The edit control lies inside the file name combo box, possibly several levels down, so it is
// searched for by class.
HWND FileNameEdit(HWND dialog)
{
    return Descendant(GetDlgItem(dialog, cmb13), L"Edit");
}

}

TOpenDialogDriver::TOpenDialogDriver(std::vector<TStep> steps)
    : Steps_(std::move(steps))
{
}

// Takes one action a call, so the dialog can handle its messages in between. With a single step,
// the first call carries it out, the second notes the file name and presses Enter, and a third
// that still finds the dialog cancels it. Boxes come first: while one shows, it is recorded and
// answered, and the steps wait for a later call.
void TOpenDialogDriver::Look()
{
    TThreadDialogs dialogs;
    EnumThreadWindows(GetCurrentThreadId(), SortDialog, reinterpret_cast<LPARAM>(&dialogs));
    for (HWND box : dialogs.Boxes) {
        Boxes_.push_back(SeenBox(box));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    if (!dialogs.Boxes.empty() || !dialogs.OpenDialog)
        return;
    if (!SawDialog_)
        Dialog_ = SeenBox(dialogs.OpenDialog);
    SawDialog_ = true;
    HWND edit = FileNameEdit(dialogs.OpenDialog);
    // Enter waits for the call after the step: the characters of a Type step are only posted, and
    // by now the edit control has had the chance to take them in, so its text can be recorded.
    if (EnterDue_) {
        EnterDue_ = false;
        Entered_.push_back(WindowText(edit));
        UINT scanCode = MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC);
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1 | (scanCode << 16));
        PostMessageW(edit, WM_KEYUP, VK_RETURN, 1 | (scanCode << 16) | (3u << 30));
    } else if (Next_ < Steps_.size()) {
        Take(dialogs.OpenDialog, Steps_[Next_++]);
        EnterDue_ = true;
    } else if (!Cancelled_) {
        Cancelled_ = true;
        PostMessageW(dialogs.OpenDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

void TOpenDialogDriver::Take(HWND dialog, const TStep& step)
{
    switch (step.Action) {
    case TAction::Type: {
        HWND edit = FileNameEdit(dialog);
        // Selects the whole text, so that the first character typed replaces what was there. The
        // selection is sent and takes effect before the posted characters arrive.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        for (wchar_t c : step.Text)
            PostMessageW(edit, WM_CHAR, c, 1);
        return;
    }
    case TAction::Choose: {
        HWND list = Descendant(dialog, L"SysListView32");
        LVFINDINFOW find {};
        find.flags = LVFI_STRING;
        find.psz = step.Text.c_str();
        // A start of -1 searches from the first item on, and LVFI_STRING asks for the whole text,
        // not its beginning.
        LRESULT item = SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find));
        if (item < 0)
            return; // the item -1 would be every item
        LVITEMW state {};
        // Only the states named in the mask are changed; the item's others stay as they are.
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
        SetFocus(list);
        return;
    }
    }
}

// A path that starts with a slash is put on drive Z:, where Wine by default shows the Unix root:
// /tmp/a.html becomes Z:\tmp\a.html. Any other path comes back only widened, its slashes
// unchanged.
std::wstring WindowsPath(const std::string& path)
{
    std::wstring wide = WideFromUtf8(path);
    if (wide.empty() || wide[0] != L'/')
        return wide;
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    return L"Z:" + wide;
}

namespace {

// Lifts the 260 character limit, but Windows then takes the path as it stands: it must be
// absolute, with backslashes and without "." or ".." parts.
constexpr std::wstring_view ExtendedPrefix = L"\\\\?\\";

// What is below `directory` ("\\?\" form), deepest first, then the directory.
void RemoveTree(const std::wstring& directory)
{
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring_view name = found.cFileName;
            // Following these two would lead back into the same folder or out of the tree.
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = directory + L"\\" + std::wstring(name);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        // An open search holds on to the directory, so it is closed before the removal.
        // RemoveDirectoryW takes only an empty directory, which is why the contents go first.
        FindClose(search);
    }
    RemoveDirectoryW(directory.c_str());
}

// Closes a file handle at the end of the scope. CreateFileW reports failure with
// INVALID_HANDLE_VALUE and not with null, so that is the value tested for.
class THandle {
public:
    explicit THandle(HANDLE handle)
        : Handle_(handle)
    {
    }
    ~THandle()
    {
        if (Handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(Handle_);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return Handle_; }
    bool IsOpen() const { return Handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE Handle_;
};

}

TDeepDirectory::TDeepDirectory(const std::filesystem::path& base)
{
    std::wstring wideBase = std::filesystem::absolute(base).wstring();
    // The extended form does not turn forward slashes into backslashes.
    std::replace(wideBase.begin(), wideBase.end(), L'/', L'\\');
    Path_ = AnsiFromWide(wideBase);
    // Section names as long as a site's might be, enough of them to pass the
    // limit by far.
    for (int level = 1; Path_.size() <= 300; ++level) {
        // Each level adds 42 characters while its number has one digit. A base of 40 characters
        // thus needs seven levels: six reach 292, the seventh 334. A base already longer than 300
        // gets none, and Top_ stays empty.
        std::string name = "section-" + std::to_string(level) + "-of-a-deeply-nested-site-archive";
        BelowBase_ += (BelowBase_.empty() ? "" : "\\") + name;
        Path_ += "\\" + name;
        std::wstring extended = std::wstring(ExtendedPrefix) + WideFromAnsi(Path_);
        if (Top_.empty())
            Top_ = extended;
        // CreateDirectoryW makes only the last folder of a path, hence one call a level. It also
        // fails when the folder exists already, so each must be new.
        if (!CreateDirectoryW(extended.c_str(), nullptr))
            throw std::runtime_error("cannot make the directory " + Path_);
    }
}

// Removes the first level made and what is below it; the base directory stays.
TDeepDirectory::~TDeepDirectory()
{
    if (!Top_.empty())
        RemoveTree(Top_);
}

std::wstring TDeepDirectory::Extended(std::string_view name) const
{
    return std::wstring(ExtendedPrefix) + WideFromAnsi(*this / name);
}

// Replaces a file of that name, and throws unless the bytes were written in full.
void TDeepDirectory::Write(std::string_view name, std::string_view bytes) const
{
    THandle file(CreateFileW(Extended(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
        nullptr));
    DWORD written = 0;
    if (!file.IsOpen() || !WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        || written != bytes.size())
        throw std::runtime_error("cannot write " + (*this / name));
}

// A file that cannot be opened reads as an empty string, without an exception. The sharing flags
// allow another handle to have the file open for writing meanwhile. A successful read of 0 bytes
// is the end of the file.
std::string TDeepDirectory::Read(std::string_view name) const
{
    THandle file(CreateFileW(Extended(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (file.IsOpen() && ReadFile(file.Get(), buffer, sizeof buffer, &count, nullptr) && count > 0)
        bytes.append(buffer, count);
    return bytes;
}

namespace {

// A bitmap of its own to draw into or copy the screen into, read back pixel
// by pixel.
class TPixels {
public:
    TPixels(int width, int height)
        : Width_(width)
        , Height_(height)
        , Context_(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO format {};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height; // the top row first
        format.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel the rows need no padding, so pixel (x, y) is simply Bits_[y * Width_
        // + x].
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        Bitmap_ = CreateDIBSection(Context_, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        Bits_ = static_cast<const DWORD*>(bits);
        Previous_ = SelectObject(Context_, Bitmap_);
    }
    ~TPixels()
    {
        // GDI does not delete a bitmap that is selected into a context, so the earlier one is put
        // back first.
        SelectObject(Context_, Previous_);
        DeleteObject(Bitmap_);
        DeleteDC(Context_);
    }
    TPixels(const TPixels&) = delete;
    TPixels& operator=(const TPixels&) = delete;

    HDC Context() const { return Context_; }

    std::vector<DWORD> Colours() const
    {
        // GDI may hold drawing calls back in a batch; they must be carried out before the bits are
        // read directly.
        GdiFlush();
        return Bits_ ? std::vector<DWORD>(Bits_, Bits_ + Width_ * Height_) : std::vector<DWORD> {};
    }

    // The columns and rows that hold a pixel at least a tenth of the way
    // from the background to the text, its smoothed edges among them; empty
    // when none does.
    RECT InkBounds(COLORREF background, COLORREF text) const
    {
        GdiFlush();
        // Starts inside out, so that the first pixel found sets all four sides. Right and bottom
        // lie one past the ink: a single pixel at (3, 5) gives { 3, 5, 4, 6 }. If right never
        // passes left, there was no ink.
        RECT bounds { Width_, Height_, 0, 0 };
        for (int y = 0; Bits_ && y < Height_; ++y) {
            for (int x = 0; x < Width_; ++x) {
                if (Share(Colour(Bits_[y * Width_ + x]), background, text) < 0.1)
                    continue;
                bounds = { std::min<LONG>(bounds.left, x), std::min<LONG>(bounds.top, y),
                    std::max<LONG>(bounds.right, x + 1), std::max<LONG>(bounds.bottom, y + 1) };
            }
        }
        return bounds.right > bounds.left ? bounds : RECT {};
    }

    // Adds up how far each pixel has gone from the background to the text colour, so a smoothed
    // edge counts in part.
    double Ink(COLORREF background, COLORREF text) const
    {
        GdiFlush();
        double ink = 0;
        for (int n = 0; Bits_ && n < Width_ * Height_; ++n)
            ink += Share(Colour(Bits_[n]), background, text);
        return ink;
    }

private:
    static COLORREF Colour(DWORD pixel) // 0x00RRGGBB
    {
        // A COLORREF has red in its low byte where the bitmap has blue, so 0x00FF0000 in the
        // bitmap becomes RGB(255, 0, 0), which is 0x000000FF.
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }

    static double Share(COLORREF colour, COLORREF from, COLORREF to)
    {
        auto rgb = [](COLORREF c) { return TRgb { GetRValue(c), GetGValue(c), GetBValue(c) }; };
        return ShareOfTheWay(rgb(colour), rgb(from), rgb(to));
    }

    int Width_;
    int Height_;
    HDC Context_;
    HBITMAP Bitmap_ = nullptr;
    // Points into the memory of Bitmap_ and ends with it; null when the bitmap could not be made.
    const DWORD* Bits_ = nullptr;
    HGDIOBJ Previous_ = nullptr;
};

// A part of the control's client area as the screen shows it once the
// window has painted.
template <typename TRead>
auto ReadShownPixels(HWND control, const RECT& area, TRead&& read)
{
    RedrawWindow(GetAncestor(control, GA_ROOT), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The copy's pixel (0, 0) is the corner of the area, so positions found in it are relative to
    // that corner. The copy is gone after the return, so `read` must hand back values of its own.
    TPixels pixels(area.right - area.left, area.bottom - area.top);
    HDC screen = GetDC(control);
    BitBlt(pixels.Context(), 0, 0, area.right - area.left, area.bottom - area.top, screen, area.left, area.top,
        SRCCOPY);
    ReleaseDC(control, screen);
    return read(pixels);
}

// The resource's image for that size, as the icon directory in the
// executable chooses it, made into an icon of its own.
HICON IconFromResource(int width, int height)
{
    HMODULE program = GetModuleHandleW(nullptr);
    HRSRC group = FindResourceW(program, L"MAINICON", RT_GROUP_ICON);
    if (!group)
        return nullptr;
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(program, group)));
    int identifier = LookupIconIdFromDirectoryEx(directory, TRUE, width, height, LR_DEFAULTCOLOR);
    HRSRC image = FindResourceW(program, MAKEINTRESOURCEW(identifier), RT_ICON);
    if (!image)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(program, image)));
    constexpr DWORD IconFormat = 0x00030000; // the one of every Win32 icon resource
    // The new icon is the caller's to destroy.
    return CreateIconFromResourceEx(bytes, SizeofResource(program, image), TRUE, IconFormat, width, height,
        LR_DEFAULTCOLOR);
}

std::vector<DWORD> DrawnIcon(HICON icon, int width, int height)
{
    TPixels pixels(width, height);
    RECT all { 0, 0, width, height };
    // Transparent parts let the background through, so two icons can be compared only when both
    // are drawn on the same colour.
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    FillRect(pixels.Context(), &all, brush);
    DeleteObject(brush);
    DrawIconEx(pixels.Context(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    return pixels.Colours();
}

SIZE IconSize(HICON icon)
{
    ICONINFO parts {};
    if (!GetIconInfo(icon, &parts))
        return {};
    BITMAP picture {};
    // An icon without a colour bitmap keeps two pictures in its mask, one above the other: a mask
    // of 32x64 is an icon of 32x32. GetIconInfo makes both bitmaps for the caller, who must delete
    // them.
    GetObjectW(parts.hbmColor ? parts.hbmColor : parts.hbmMask, sizeof picture, &picture);
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    return { picture.bmWidth, parts.hbmColor ? picture.bmHeight : picture.bmHeight / 2 };
}

// Of that size, and the picture of the resource's image of that size.
::testing::AssertionResult IsTheProgramsIcon(HICON icon, const char* name, int widthMetric, int heightMetric)
{
    if (!icon)
        return ::testing::AssertionFailure() << "no " << name << " icon";
    int width = GetSystemMetrics(widthMetric);
    int height = GetSystemMetrics(heightMetric);
    SIZE size = IconSize(icon);
    // The size is compared before the picture, because DrawnIcon stretches an icon of any size to
    // the one asked for.
    if (size.cx != width || size.cy != height)
        return ::testing::AssertionFailure() << "the " << name << " icon is " << size.cx << "x" << size.cy << ", not "
                                             << width << "x" << height;
    HICON reference = IconFromResource(width, height);
    bool same = reference && DrawnIcon(icon, width, height) == DrawnIcon(reference, width, height);
    if (reference)
        DestroyIcon(reference);
    if (!same)
        return ::testing::AssertionFailure() << "the " << name << " icon is another picture than MAINICON's";
    return ::testing::AssertionSuccess();
}

}

::testing::AssertionResult AreTheProgramsIcons(const TWindowIcons& icons)
{
    ::testing::AssertionResult big = IsTheProgramsIcon(icons.Big, "big", SM_CXICON, SM_CYICON);
    return big ? IsTheProgramsIcon(icons.Small, "small", SM_CXSMICON, SM_CYSMICON) : big;
}

double ShownInk(HWND control, int inset, COLORREF background, COLORREF text)
{
    RECT area {};
    GetClientRect(control, &area);
    // Leaves out a strip on each side, so that a border there does not count as ink.
    InflateRect(&area, -inset, -inset);
    return ReadShownPixels(control, area, [&](const TPixels& pixels) { return pixels.Ink(background, text); });
}

RECT ShownInkBounds(HWND control, const RECT& within, COLORREF background, COLORREF text)
{
    RECT bounds
        = ReadShownPixels(control, within, [&](const TPixels& pixels) { return pixels.InkBounds(background, text); });
    // Turns the place in the copy into one in the control. With no ink the rectangle stays all
    // zero and is not moved to the corner of `within`.
    if (!IsRectEmpty(&bounds))
        OffsetRect(&bounds, within.left, within.top);
    return bounds;
}

// Draws the caption alone into a bitmap and measures it as ShownInk does, which gives a figure to
// hold a control's ink against. The margin leaves room for strokes that reach beyond the measured
// extent. The font remains the caller's and is taken out of both contexts again.
double DrawnInk(HFONT font, const std::wstring& caption, COLORREF background, COLORREF text)
{
    constexpr int Margin = 4;
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    SIZE extent {};
    GetTextExtentPoint32W(screen, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);

    TPixels pixels(extent.cx + 2 * Margin, extent.cy + 2 * Margin);
    RECT all { 0, 0, extent.cx + 2 * Margin, extent.cy + 2 * Margin };
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(pixels.Context(), &all, brush);
    DeleteObject(brush);
    previous = SelectObject(pixels.Context(), font);
    SetTextColor(pixels.Context(), text);
    SetBkMode(pixels.Context(), TRANSPARENT);
    TextOutW(pixels.Context(), Margin, Margin, caption.c_str(), static_cast<int>(caption.size()));
    SelectObject(pixels.Context(), previous);
    return pixels.Ink(background, text);
}
