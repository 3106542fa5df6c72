#include "win32/Form1.h"

#include "win32/ApplicationBox.h"
#include "win32/ProgramIcon.h"
#include "form/WindowRun.h"
#include "platform/WindowsText.h"
#include "win32/WindowText.h"
#include "win32/WindowProcedure.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr wchar_t ClassName[] = L"TForm1";
constexpr int FirstControlIdentifier = 100;

const TFormLayout& Layout()
{
    return Form1Layout();
}

struct TFrameStyle {
    DWORD Style;
    DWORD ExtendedStyle;
};

TFrameStyle FrameStyle(TFrame frame)
{
    switch (frame) {
    case TFrame::FixedDialog:
        // The program's icon, the caption and a close box; no sizing border.
        // Not WS_CLIPCHILDREN: the group box paints only its frame and leaves
        // its inside to the window's background.
        return { WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT };
    }
    throw std::logic_error("unknown frame");
}

// The window's place, its frame included, when it is first shown.
RECT WindowBounds(const TFrameStyle& frame)
{
    RECT bounds { 0, 0, Layout().ClientWidth, Layout().ClientHeight };
    AdjustWindowRectEx(&bounds, frame.Style, FALSE, frame.ExtendedStyle);
    int width = bounds.right - bounds.left;
    int height = bounds.bottom - bounds.top;
    switch (Layout().Position) {
    case TPosition::DesktopCentre: {
        TPoint origin
            = CentredOrigin(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), width, height);
        int left = GetSystemMetrics(SM_XVIRTUALSCREEN) + origin.X;
        int top = GetSystemMetrics(SM_YVIRTUALSCREEN) + origin.Y;
        return { left, top, left + width, top + height };
    }
    }
    throw std::logic_error("unknown position");
}

// Controls inside the group box lie above it, and controls that take part
// in the tab order above those that do not, so that Panel7 shows over Label3.
// A child window created earlier lies above those created after it.
std::vector<const TControlLayout*> CreationOrder()
{
    std::vector<const TControlLayout*> order;
    for (const TControlLayout& control : Layout().Controls)
        order.push_back(&control);
    auto key = [](const TControlLayout* control) {
        return std::make_tuple(control->Parent.empty(), control->TabOrder < 0, control->TabOrder);
    };
    std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return key(a) < key(b); });
    return order;
}

HMENU IdentifierHandle(int identifier)
{
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(identifier));
}

// The text's size on one line in the font, as the labels draw it.
SIZE TextExtent(HFONT font, const std::wstring& text)
{
    HDC context = GetDC(nullptr);
    HGDIOBJ previousFont = SelectObject(context, font);
    RECT measured {};
    DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &measured,
        DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(context, previousFont);
    ReleaseDC(nullptr, context);
    return { measured.right - measured.left, measured.bottom - measured.top };
}

// The inner area that a control of the layout lies in: the window's client
// area, or the group box's, which has no frame of its own around it.
SIZE InnerSizeOf(std::string_view parent)
{
    if (parent.empty())
        return { Layout().ClientWidth, Layout().ClientHeight };
    const TControlLayout& box = Layout().Control(parent);
    return { box.Width, box.Height };
}

}

int TForm1::ControlIdentifier(std::string_view name)
{
    const auto& controls = Layout().Controls;
    auto found = std::find_if(controls.begin(), controls.end(), [&](const TControlLayout& c) { return c.Name == name; });
    if (found == controls.end())
        throw std::out_of_range("no control named " + std::string(name));
    return FirstControlIdentifier + static_cast<int>(found - controls.begin());
}

TForm1::TForm1(HINSTANCE instance, TForm1Options options)
    : Options_(options)
{
    RegisterOwnedWindowClass<TForm1>(instance, ClassName, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
        "the main window's class");
    TFrameStyle frame = FrameStyle(Layout().Frame);
    RECT bounds = WindowBounds(frame);
    // Owned by the application window, the window has no task-bar entry of
    // its own, and goes when the entry is minimised.
    CreateWindowExW(frame.ExtendedStyle, ClassName, WideFromUtf8(Layout().Caption).c_str(), frame.Style, bounds.left,
        bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, Options_.Application, nullptr, instance,
        this);
    if (!Handle_)
        throw std::runtime_error("cannot create the main window");
    // The dialog frame shows an icon in its title bar only when it is given one.
    ShowProgramIcon(Handle_);
    try {
        CreateControls();
    } catch (...) {
        DestroyWindow(Handle_);
        throw;
    }
}

TForm1::~TForm1()
{
    if (Handle_)
        DestroyWindow(Handle_);
}

void TForm1::Show(int showCommand)
{
    ShowWindow(Handle_, showCommand);
    UpdateWindow(Handle_);
    SetFocus(Control(Layout().FirstFocus));
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        return HandleCommand(wParam, lParam);
    case WM_CTLCOLORSTATIC:
        return ColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
        DrawLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_ACTIVATE:
        Activate(wParam);
        return 0;
    case WM_DESTROY:
        if (Options_.Closing == TClosing::EndsProgram)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(Handle_, message, wParam, lParam);
}

LRESULT TForm1::HandleCommand(WPARAM wParam, LPARAM lParam)
{
    HWND sender = reinterpret_cast<HWND>(lParam);
    int identifier = LOWORD(wParam);
    switch (HIWORD(wParam)) {
    case BN_CLICKED: // STN_CLICKED has the same value
        if (identifier == ControlIdentifier("Button1"))
            Button1Click(sender);
        else if (identifier == ControlIdentifier("Panel5"))
            Panel5Click(sender);
        return 0;
    case EN_SETFOCUS:
        InputMethod_.ControlFocused();
        return 0;
    case EN_KILLFOCUS:
        InputMethod_.ControlLeft();
        return 0;
    }
    return 0;
}

// The log is read-only but keeps the look of a text to read, not of a
// disabled field.
LRESULT TForm1::ColorStatic(HDC context, HWND control)
{
    if (control == Memo1) {
        SetBkColor(context, GetSysColor(COLOR_WINDOW));
        SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    COLORREF face = SystemColor(Layout().Background, GetSysColor(COLOR_BTNFACE));
    SetBkColor(context, face);
    return reinterpret_cast<LRESULT>(Tools_.Brush(face));
}

void TForm1::DrawLabel(const DRAWITEMSTRUCT& item)
{
    if (item.CtlType != ODT_STATIC)
        return;
    const TControlLayout& control = Layout().Controls[item.CtlID - FirstControlIdentifier];
    PaintCaption(item.hDC, item.rcItem, WindowText(item.hwndItem), CaptionLook(control));
}

// The focus comes back to the control that had it when the window was last
// active, after a message box or another program.
void TForm1::Activate(WPARAM state)
{
    if (LOWORD(state) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle_, focus))
            LastFocus_ = focus;
        return;
    }
    if (HIWORD(state) != 0) // minimised
        return;
    SetFocus(LastFocus_ ? LastFocus_ : Control(Layout().FirstFocus));
}

void TForm1::CreateControls()
{
    for (const TControlLayout* control : CreationOrder())
        CreateControl(*control);
    for (const TControlLayout& control : Layout().Controls) {
        if (TakesFocus(control.Kind) && control.TabOrder >= 0 && control.Parent.empty())
            FocusCycle_.push_back(Control(control.Name));
    }
    std::stable_sort(FocusCycle_.begin(), FocusCycle_.end(), [](HWND a, HWND b) {
        return Layout().Controls[GetDlgCtrlID(a) - FirstControlIdentifier].TabOrder
            < Layout().Controls[GetDlgCtrlID(b) - FirstControlIdentifier].TabOrder;
    });
}

RECT TForm1::BoundsInWindow(const TControlLayout& control)
{
    RECT bounds = control.AutoSize
        ? SizedToText(control)
        : RECT { control.Left, control.Top, control.Left + control.Width, control.Top + control.Height };
    // The group box's controls are the window's, placed over the box as a
    // dialog places them; their positions in the layout are the box's.
    if (!control.Parent.empty()) {
        const TControlLayout& parent = Layout().Control(control.Parent);
        OffsetRect(&bounds, parent.Left, parent.Top);
    }
    return bounds;
}

// The layout's size is the text's at the font of the platform the window was
// drawn on; another font needs another size for the whole text to show. The
// labels' texts never change, so the size is taken once.
RECT TForm1::SizedToText(const TControlLayout& control)
{
    SIZE text = TextExtent(Tools_.Font(ResolvedFont(control.Font, Layout().Font)), WideFromUtf8(control.Text));
    SIZE room = InnerSizeOf(control.Parent);
    LONG right = std::min<LONG>(control.Left + text.cx, room.cx);
    LONG bottom = std::min<LONG>(control.Top + text.cy, room.cy);
    return { control.Left, control.Top, std::max<LONG>(control.Left, right), std::max<LONG>(control.Top, bottom) };
}

TCaptionLook TForm1::CaptionLook(const TControlLayout& control)
{
    COLORREF face = SystemColor(Layout().Background, GetSysColor(COLOR_BTNFACE));
    return {
        SystemColor(control.Background, face),
        SystemColor(control.Foreground, GetSysColor(COLOR_WINDOWTEXT)),
        Tools_.Font(ResolvedFont(control.Font, Layout().Font)),
        control.Alignment,
        TextInset(control),
    };
}

HWND TForm1::CreateSystemControl(const TControlLayout& control, const wchar_t* className, DWORD style,
    DWORD extendedStyle)
{
    RECT bounds = BoundsInWindow(control);
    HWND window = CreateWindowExW(extendedStyle, className, WideFromUtf8(control.Text).c_str(),
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, bounds.left, bounds.top, bounds.right - bounds.left,
        bounds.bottom - bounds.top, Handle_, IdentifierHandle(ControlIdentifier(control.Name)),
        GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw std::runtime_error("cannot create the control " + std::string(control.Name));
    HFONT font = Tools_.Font(ResolvedFont(control.Font, Layout().Font));
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return window;
}

void TForm1::CreateControl(const TControlLayout& control)
{
    static const std::pair<std::string_view, HWND TForm1::*> Windows[] = {
        { "Button1", &TForm1::Button1 }, { "Memo1", &TForm1::Memo1 }, { "GroupBox1", &TForm1::GroupBox1 },
        { "Label1", &TForm1::Label1 }, { "Label2", &TForm1::Label2 }, { "Label3", &TForm1::Label3 },
        { "Edit1", &TForm1::Edit1 }, { "Edit2", &TForm1::Edit2 }, { "Edit3", &TForm1::Edit3 },
        { "Edit4", &TForm1::Edit4 }, { "Edit5", &TForm1::Edit5 }, { "Edit6", &TForm1::Edit6 },
    };
    static const std::pair<std::string_view, std::unique_ptr<TPanel> TForm1::*> Panels[] = {
        { "Panel1", &TForm1::Panel1 }, { "Panel2", &TForm1::Panel2 }, { "Panel3", &TForm1::Panel3 },
        { "Panel4", &TForm1::Panel4 }, { "Panel5", &TForm1::Panel5 }, { "Panel6", &TForm1::Panel6 },
        { "Panel7", &TForm1::Panel7 },
    };
    if (control.Kind == TControlKind::Panel) {
        auto slot = std::find_if(std::begin(Panels), std::end(Panels), [&](auto& p) { return p.first == control.Name; });
        if (slot == std::end(Panels))
            throw std::out_of_range("the window has no panel " + std::string(control.Name));
        this->*(slot->second) = std::make_unique<TPanel>(Handle_, ControlIdentifier(control.Name),
            BoundsInWindow(control), WideFromUtf8(control.Text), CaptionLook(control));
        return;
    }
    auto slot = std::find_if(std::begin(Windows), std::end(Windows), [&](auto& w) { return w.first == control.Name; });
    if (slot == std::end(Windows))
        throw std::out_of_range("the window has no control " + std::string(control.Name));
    HWND& window = this->*(slot->second);
    switch (control.Kind) {
    case TControlKind::Edit:
        window = CreateSystemControl(control, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
        SendMessageW(window, EM_SETLIMITTEXT, 0, 0);
        break;
    case TControlKind::Button:
        window = CreateSystemControl(control, L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, 0);
        break;
    case TControlKind::Memo:
        window = CreateSystemControl(control, L"EDIT",
            WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_WANTRETURN | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE);
        // The log of a long run is far longer than an edit control's 32 K.
        SendMessageW(window, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
        break;
    case TControlKind::GroupBox:
        window = CreateSystemControl(control, L"BUTTON", BS_GROUPBOX, 0);
        break;
    case TControlKind::Label:
        window = CreateSystemControl(control, L"STATIC", SS_OWNERDRAW, 0);
        break;
    case TControlKind::Panel:
        break;
    }
}

HWND TForm1::Control(std::string_view name) const
{
    return GetDlgItem(Handle_, ControlIdentifier(name));
}

bool TForm1::IsEditField(HWND control) const
{
    return control && (control == Edit1 || control == Edit2 || control == Edit3 || control == Edit4
        || control == Edit5 || control == Edit6);
}

void TForm1::MoveFocus(TFocusDirection direction)
{
    if (FocusCycle_.empty())
        return;
    auto current = std::find(FocusCycle_.begin(), FocusCycle_.end(), GetFocus());
    size_t count = FocusCycle_.size();
    size_t index = current == FocusCycle_.end() ? 0 : static_cast<size_t>(current - FocusCycle_.begin());
    size_t step = direction == TFocusDirection::Forwards ? 1 : count - 1;
    size_t next = current == FocusCycle_.end() ? 0 : (index + step) % count;
    HWND target = FocusCycle_[next];
    SetFocus(target);
    if (IsEditField(target))
        SendMessageW(target, EM_SETSEL, 0, -1);
}

bool TForm1::TranslateKey(const MSG& message)
{
    if (message.message != WM_KEYDOWN || !IsChild(Handle_, message.hwnd))
        return false;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    if (message.wParam == VK_TAB && !control) {
        MoveFocus(shift ? TFocusDirection::Backwards : TFocusDirection::Forwards);
        return true;
    }
    // The default button: a plain Enter in a field or on the button itself.
    // Escape is no cancel key: it goes on to the control, which ignores it.
    if (message.wParam == VK_RETURN && !shift && !control) {
        HWND focus = GetFocus();
        if (!IsEditField(focus) && focus != Button1)
            return false;
        SendMessageW(Handle_, WM_COMMAND, MAKEWPARAM(ControlIdentifier("Button1"), BN_CLICKED),
            reinterpret_cast<LPARAM>(Button1));
        return true;
    }
    return false;
}

void TForm1::Button1Click(HWND)
{
    // The fields' texts as bytes of the ANSI code page, exactly as typed.
    TFieldTexts fields;
    try {
        fields = TextsOfFields([this](std::string_view name) { return AnsiFromWide(WindowText(Control(name))); });
    } catch (const EFieldNotHeld& field) {
        // A field the code page cannot hold would reach links.db changed:
        // the run fails before it opens a file.
        ReportFailedRun(*this, field);
        return;
    }
    RunFromWindow(fields, *this);
    Log_.ShowIn(Memo1);
}

void TForm1::Panel5Click(HWND)
{
    std::wstring path;
    if (Options_.ChooseFile(Handle_, Layout().FileFilter, OpenDialog1, path))
        SetWindowTextW(Edit5, path.c_str());
}

void TForm1::ClearLog()
{
    Log_.Clear();
    Log_.ShowIn(Memo1);
}

void TForm1::ShowStatus(std::string_view text)
{
    SetWindowTextW(Panel7->Handle(), WideFromUtf8(text).c_str());
}

void TForm1::AddLogLine(std::string_view text)
{
    Log_.AddLine(text);
}

void TForm1::ShowErrorBox(std::string_view text, std::string_view caption)
{
    Log_.ShowIn(Memo1);
    ShowApplicationBox(ApplicationWindowOf(Handle_), text, caption, MB_ICONERROR | MB_OK);
}
