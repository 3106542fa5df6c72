#include "win32/Application.h"
#include "win32/ApplicationWindow.h"
#include "win32/FileChooser.h"
#include "win32/Form1.h"
#include "form/WindowRun.h"
#include "tests/TestSupport.h"
#include "platform/WindowsText.h"
#include "testkit/LinkRecords.h"
#include "testkit/RecordLine.h"
#include "win32/WindowText.h"
#include "win32/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// What the stand-in chooser answers, and what it was asked.
struct TFakeChooser {
    // Cancel is the default, so a test that clicks Panel5 without setting an answer gets a chooser
    // that was dismissed.
    enum class TAnswer { Confirm, Cancel, Throw } Answer = TAnswer::Cancel;
    std::wstring Path;
    std::string SeenFilter;
    // Kept only to compare addresses: two equal entries show that the form hands over the same
    // state object each time.
    std::vector<TFileChooserState*> SeenStates;
    // Copies of the index as it was on entry. The states are held by address, so reading them
    // later would give only the last value.
    std::vector<DWORD> SeenFilterIndexes;
};
// A global, since ChooseWithFake has no parameter through which a test could pass its answer.
// SetUp resets it, so nothing carries over from one test to the next.
TFakeChooser Chooser;

// Records the question before it answers, so that a cancelled or throwing call is counted too.
bool ChooseWithFake(HWND, std::string_view filter, TFileChooserState& state, std::wstring& chosenPath)
{
    Chooser.SeenFilter = filter;
    Chooser.SeenStates.push_back(&state);
    Chooser.SeenFilterIndexes.push_back(state.FilterIndex);
    switch (Chooser.Answer) {
    case TFakeChooser::TAnswer::Throw:
        // Holds Korean beside ASCII, so that the box shows whether the UTF-8 text of an exception
        // is converted on its way to the screen.
        throw std::runtime_error("the chooser broke: 선택 실패");
    case TFakeChooser::TAnswer::Cancel:
        return false;
    case TFakeChooser::TAnswer::Confirm:
        // Differs from the index 1 that a fresh state brings, so the next call's recorded index
        // tells whether the form kept the state: 1, then 3.
        state.FilterIndex = 3;
        chosenPath = Chooser.Path;
        return true;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so that a
    // compiler can warn about a new answer left unhandled.
    return false;
}

class Form1Window : public ::testing::Test {
protected:
    // The window as the program has it: owned by an application window.
    void SetUp() override
    {
        Chooser = {};
        // The handles fix this order: the form needs the application window's as its owner, and
        // SetMainWindow needs the form's.
        Application = std::make_unique<TApplicationWindow>(GetModuleHandleW(nullptr), "Quorvane ");
        Form = std::make_unique<TForm1>(GetModuleHandleW(nullptr),
            TForm1Options { ChooseWithFake, TClosing::LeavesProgramGoing, Application->Handle() });
        Application->SetMainWindow(Form->Handle());
        Application->Show();
        Form->Show(SW_SHOWNORMAL);
        SetForegroundWindow(Form->Handle());
        Pump(*Form);
        // The old directory is saved before the change, as TearDown goes back to it. From here on
        // a relative links.db falls into this test's own folder, which starts empty.
        Before = fs::current_path();
        fs::current_path(Directory.Path());
    }
    void TearDown() override
    {
        // Comes first because Windows does not remove a directory that is still a process's
        // current one, and Directory is deleted right after TearDown.
        fs::current_path(Before);
        // The owned window goes before its owner: destroying an owner makes the system destroy the
        // windows it owns, which would take the form's window away while the TForm1 still lives.
        Form.reset();
        Application.reset();
    }

    HWND operator[](std::string_view name) const { return Item(*Form, name); }
    std::wstring Text(std::string_view name) const { return WindowText(Item(*Form, name)); }
    void SetText(std::string_view name, const std::wstring& text) { SetWindowTextW(Item(*Form, name), text.c_str()); }
    // BM_CLICK is sent, not posted, so the whole conversion, with any error box it opens, is over
    // when SendMessageW returns. Pump then handles what the run left in the queue.
    void ClickButton1()
    {
        SendMessageW((*this)["Button1"], BM_CLICK, 0, 0);
        Pump(*Form);
    }
    // A list of `links` well-formed links in the temporary directory, typed into Edit5.
    std::string PrepareList(int links)
    {
        // The name is the same on each call, so a second call replaces the first list instead of
        // adding another.
        const std::string path = Directory / "list.html";
        WriteWholeFile(path, SampleList(links));
        SetText("Edit5", WideFromAnsi(path));
        return path;
    }

    // Outlives both windows: members are destroyed in reverse order, and TearDown has by then left
    // the directory.
    TTemporaryDirectory Directory;
    fs::path Before;
    std::unique_ptr<TApplicationWindow> Application;
    std::unique_ptr<TForm1> Form;
};

// The font handle stays the control's and must not be deleted here. A control without a font of
// its own answers null, and the structure then keeps its zeros.
LOGFONTW FontOf(HWND control)
{
    LOGFONTW font {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// Label3's whole text. The tags are shown as they stand and the lines are parted by a bare \n,
// which the comparison takes character for character.
constexpr const char* Sample = "<a href=http://www.example.com/><b>예제</b></a>\n"
                               "예제 사이트입니다.<br>\n"
                               "<a href=http://example.org/><b>링크</b></a>\n"
                               "링크 모음입니다.<br>\n"
                               "그리고 문서끝은 공백이 없어야합니다.";

// What the window must show of each control: its place and size within the
// window's client area, or within the group box for the box's controls, and
// its start text. A label that sizes itself to its text has its own test.
constexpr int SizedToText = -1;

struct TShownControl {
    const char* Name;
    const char* Parent; // "" for the window
    int Left, Top, Width, Height;
    const char* Text;
};

// Places add up to the client area that another test checks: GroupBox1 ends at 187 + 501 = 688 and
// Memo1 at 181 + 273 = 454. Panel7, given within GroupBox1, therefore stands at 187 + 10 = 197
// from the window's left edge.
const TShownControl ShownControls[] = {
    { "Panel6", "", 12, 10, 49, 19, "시작 N:" },
    { "Edit6", "", 60, 10, 115, 20, "" },
    { "Panel4", "", 12, 30, 49, 19, "이름:" },
    { "Edit3", "", 60, 30, 115, 20, "Site Editor" },
    { "Panel3", "", 12, 50, 49, 19, "매일:" },
    { "Edit2", "", 60, 50, 115, 20, "site@example.com" },
    { "Panel2", "", 12, 70, 49, 19, "분류명:" },
    { "Edit1", "", 60, 70, 115, 20, "WebSource" },
    { "Panel1", "", 12, 90, 49, 19, "입력일:" },
    { "Edit4", "", 60, 90, 115, 20, "2001년-02월-01일" },
    { "Panel5", "", 12, 110, 163, 19, "파일을 선택하세요... (Click)" },
    { "Edit5", "", 12, 130, 163, 20, "" },
    { "Button1", "", 12, 154, 165, 21, "Quorvane" },
    { "Memo1", "", 0, 181, 688, 273, "" },
    { "GroupBox1", "", 187, 0, 501, 181, "" },
    { "Label1", "GroupBox1", 6, 22, SizedToText, SizedToText,
        "이 프로그램은 HTML 을 LINKS 2.5 형식의 DB 로 변화 시켜주는 유틸리티입니다." },
    { "Label2", "GroupBox1", 2, 42, 497, 26, "HTML 데이타 형식은 다음과 같아야 합니다." },
    { "Label3", "GroupBox1", 2, 68, 497, 111, Sample },
    { "Panel7", "GroupBox1", 10, 76, 139, 97, "Velmoth." },
};

TEST_F(Form1Window, EveryControlStandsInPlaceWithItsStartText)
{
    for (const TShownControl& row : ShownControls) {
        SCOPED_TRACE(row.Name);
        HWND window = (*this)[row.Name];
        // Ends the test at the first missing control, since the checks below would only ask a null
        // window for its text and place.
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(WindowText(window), Wide(row.Text));
        RECT place = PlaceIn(*Form, row.Name, row.Parent);
        EXPECT_EQ(place.left, row.Left);
        EXPECT_EQ(place.top, row.Top);
        if (row.Width != SizedToText) {
            EXPECT_EQ(place.right - place.left, row.Width);
        }
        if (row.Height != SizedToText) {
            EXPECT_EQ(place.bottom - place.top, row.Height);
        }
    }
}

// The control's font has to be selected first, or the text would be measured in the context's
// default font. The old font goes back before the context is released. The measuring function
// knows no line breaks, so the text must be a single line.
SIZE TextExtentIn(HWND control, const std::wstring& text)
{
    HDC context = GetDC(control);
    HGDIOBJ previous = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent {};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(context, previous);
    ReleaseDC(control, context);
    return extent;
}

// The size the layout gives was the text's in Gulim; in another font, such as
// the Korean fonts of Linux, the end of the text would be cut off or the
// label too long.
TEST_F(Form1Window, Label1IsTheSizeOfItsWholeTextInItsFontAndLiesWithinTheGroupBox)
{
    HWND label = (*this)["Label1"];
    SIZE text = TextExtentIn(label, WindowText(label));
    RECT place = PlaceIn(*Form, "Label1", "GroupBox1");
    EXPECT_EQ(place.right - place.left, text.cx);
    EXPECT_EQ(place.bottom - place.top, text.cy);
    // A client rectangle starts at 0, 0, and place is given within the same box, so the two
    // compare edge by edge without conversion.
    RECT box {};
    GetClientRect((*this)["GroupBox1"], &box);
    EXPECT_GE(place.left, box.left);
    EXPECT_GE(place.top, box.top);
    EXPECT_LE(place.right, box.right);
    EXPECT_LE(place.bottom, box.bottom);
}

TEST_F(Form1Window, LabelsAndTheStatusPanelShowTheirColours)
{
    // Points of each control that no text covers: the top left corner, and
    // for the panel the same just inside its one-pixel bevel.
    struct TColourCase {
        const char* Control;
        int X, Y;
        COLORREF Colour;
    };
    const TColourCase cases[] = {
        { "Label2", 1, 1, RGB(0xFF, 0x00, 0x00) },
        { "Label3", 1, 1, RGB(0xFF, 0xFF, 0xFF) },
        { "Panel7", 3, 3, RGB(0xFF, 0x86, 0x9B) },
    };
    for (const TColourCase& row : cases) {
        SCOPED_TRACE(row.Control);
        EXPECT_EQ(ShownColour((*this)[row.Control], row.X, row.Y), row.Colour);
    }
}

// The captions keep clear of their edges, as far as the panels' bevels
// reach inside them and more, and stand in the middle of their height.
TEST_F(Form1Window, CaptionsStandFourPixelsInsideTheirEdgesAndMidwayUpTheirHeight)
{
    // System colours are read at run time because they depend on the user's settings. The RGB
    // values in the table are the layout's own and stay fixed.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    enum class TSide { Left, Right, Both };
    struct TCaptionCase {
        const char* Control;
        TSide Side; // the side the text is aligned to; Both: centred
        COLORREF Background, Text;
    };
    const TCaptionCase cases[] = {
        { "Panel6", TSide::Right, face, ink }, { "Panel4", TSide::Right, face, ink },
        { "Panel3", TSide::Right, face, ink }, { "Panel2", TSide::Right, face, ink },
        { "Panel1", TSide::Both, face, ink }, { "Panel5", TSide::Both, face, ink },
        { "Panel7", TSide::Both, RGB(0xFF, 0x86, 0x9B), ink },
        { "Label2", TSide::Left, RGB(0xFF, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF) },
        { "Label3", TSide::Right, RGB(0xFF, 0xFF, 0xFF), ink },
    };
    // Panel7 stands over the sample's left part.
    const LONG besidePanel7 = PlaceIn(*Form, "Panel7", "GroupBox1").right - PlaceIn(*Form, "Label3", "GroupBox1").left;
    for (const TCaptionCase& row : cases) {
        SCOPED_TRACE(row.Control);
        HWND control = (*this)[row.Control];
        RECT client {};
        GetClientRect(control, &client);
        RECT within = client;
        InflateRect(&within, -1, -1); // no bevel is text
        // Ink under Panel7 is not Label3's. Panel7 ends at 10 + 139 = 149 and Label3 starts at 2,
        // so the search begins at column 147. The left edge is not judged for this label, as its
        // text is aligned to the right.
        if (std::string_view(row.Control) == "Label3")
            within.left = besidePanel7;
        RECT text = ShownInkBounds(control, within, row.Background, row.Text);
        ASSERT_FALSE(IsRectEmpty(&text));
        LONG left = text.left;
        // The bounds end one past the last inked column, so this is the number of free columns. In
        // a control 49 wide with ink up to column 44, text.right is 45 and 4 columns are free,
        // which just passes.
        LONG right = client.right - text.right;
        // A caption is judged only at the edge it is set against, because the other gap depends on
        // the length of its text. A centred one is judged at both.
        if (row.Side != TSide::Right) {
            EXPECT_GE(left, 4) << "the text starts at column " << text.left;
        }
        if (row.Side != TSide::Left) {
            EXPECT_GE(right, 4) << "the text ends at column " << text.right - 1 << " of " << client.right;
        }
        // Twice the middles, so that they stay whole.
        LONG textMiddle = text.top + text.bottom - 1;
        // Rows run from 0 to bottom - 1. For a height of 19 this gives 18; ink in rows 4 to 13
        // gives 17, a difference of 1. The allowed difference of 2 is one whole pixel, as both
        // sums are doubled.
        LONG controlMiddle = client.bottom - 1;
        EXPECT_LE(std::abs(textMiddle - controlMiddle), 2) << "rows " << text.top << " to " << text.bottom - 1
                                                           << " of " << client.bottom;
    }
}

// A font without a bold face of its own can be drawn with the wider advances
// of bold and the one-pixel strokes of its regular face: the bold captions
// must carry clearly more ink than their text in the regular weight.
TEST_F(Form1Window, BoldCaptionsAreDrawnHeavierThanInTheRegularWeight)
{
    struct TBoldCase {
        const char* Control;
        int Inset; // the panel's bevel is no part of its text
        COLORREF Background, Text;
    };
    const TBoldCase cases[] = {
        { "Label1", 0, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT) },
        { "Label2", 0, RGB(0xFF, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF) },
        { "Panel7", 1, RGB(0xFF, 0x86, 0x9B), GetSysColor(COLOR_WINDOWTEXT) },
    };
    for (const TBoldCase& row : cases) {
        SCOPED_TRACE(row.Control);
        HWND control = (*this)[row.Control];
        // A copy of the control's own font in which only the weight changes, so that face, height
        // and character set cannot account for a difference in ink.
        LOGFONTW regular = FontOf(control);
        regular.lfWeight = FW_NORMAL;
        HFONT regularFont = CreateFontIndirectW(&regular);
        double regularInk = DrawnInk(regularFont, WindowText(control), row.Background, row.Text);
        // This font was created here and has to be deleted here, unlike the one that belongs to
        // the control.
        DeleteObject(regularFont);
        double shownInk = ShownInk(control, row.Inset, row.Background, row.Text);
        // Guards the division below: text that left no ink would make the ratio meaningless.
        ASSERT_GT(regularInk, 0);
        // The shown text needs at least 15 percent more ink: where the regular weight gives 200,
        // the control has to reach 230.
        EXPECT_GE(shownInk / regularInk, 1.15) << "shown " << shownInk << ", regular " << regularInk;
    }
}

TEST_F(Form1Window, WindowHasTheDialogFrameTheCaptionAndTheClientSize)
{
    HWND window = Form->Handle();
    EXPECT_EQ(WindowText(window), Wide("Quorvane Version ㄱ.ㄱ"));
    RECT client {};
    GetClientRect(window, &client);
    // The client rectangle starts at 0, 0, so its right and bottom are the width and height
    // themselves.
    EXPECT_EQ(client.right, 688);
    EXPECT_EQ(client.bottom, 454);
    LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    // The mask is non-zero if a single one of the three bits is set, so one check rules out both
    // buttons and the sizing border.
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

// The small icon in the title bar, the big one in Alt+Tab: the program's
// own in every window it shows, its own windows and the system's dialogs
// alike, never the system's default.
TEST_F(Form1Window, EveryWindowOfTheProgramShowsTheProgramsIcon)
{
    struct TShownIcons {
        const char* Window;
        TWindowIcons Icons;
    };
    std::vector<TShownIcons> shown {
        { "ApplicationWindow", IconsOf(Application->Handle()) },
        { "Form1", IconsOf(Form->Handle()) },
    };
    {
        TMessageBoxWatcher watcher;
        // Enter with the fields still empty opens the error box. The watcher takes its icons while
        // it is up, as the box is gone when PressKey returns.
        PressKey(*Form, VK_RETURN);
        ASSERT_EQ(watcher.Seen().size(), 1u);
        shown.push_back({ "ErrorBox", watcher.Seen()[0].Icons });
    }
    {
        TFileChooserState state;
        std::wstring chosen;
        // A path that does not exist makes the dialog open a message box of its own, so one run
        // yields the icons of both.
        TOpenDialogDriver driver({ { TOpenDialogDriver::TAction::Type, L"C:\\no-such-folder\\links.html" } });
        // Calls the real chooser directly, because the form was built with ChooseWithFake and a
        // click on Panel5 would open no dialog.
        ChooseFileToOpen(Form->Handle(), Form1Layout().FileFilter, state, chosen);
        ASSERT_TRUE(driver.SawDialog());
        ASSERT_EQ(driver.Boxes().size(), 1u) << "the dialog says the file is not there";
        shown.push_back({ "FileChooser", driver.Dialog().Icons });
        shown.push_back({ "FileChoosersBox", driver.Boxes()[0].Icons });
    }
    for (const TShownIcons& row : shown) {
        SCOPED_TRACE(row.Window);
        EXPECT_TRUE(AreTheProgramsIcons(row.Icons));
    }
}

TEST_F(Form1Window, WindowIsCentredOnTheDesktop)
{
    RECT bounds {};
    GetWindowRect(Form->Handle(), &bounds);
    // The desktop is the area that spans every monitor. Half the room to
    // spare on each side, in whole pixels, and never beyond its top or left.
    int spareWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN) - (bounds.right - bounds.left);
    int spareHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN) - (bounds.bottom - bounds.top);
    // With a desktop 1920 wide and a window 694 wide, 1226 are spare and the window starts 613
    // from the desktop's left. A window wider than the desktop starts at its edge. That origin is
    // added because it is negative when a monitor stands left of the primary one.
    EXPECT_EQ(bounds.left, GetSystemMetrics(SM_XVIRTUALSCREEN) + (spareWidth > 0 ? spareWidth / 2 : 0));
    EXPECT_EQ(bounds.top, GetSystemMetrics(SM_YVIRTUALSCREEN) + (spareHeight > 0 ? spareHeight / 2 : 0));
}

TEST_F(Form1Window, ControlsUseTheLayoutsFonts)
{
    struct TFontCase {
        const char* Control;
        LONG Height;
        bool Bold;
    };
    // A negative height asks for the height of the characters, without the internal leading that a
    // positive one would include. The sign is therefore part of what is checked.
    const TFontCase cases[] = {
        { "Edit6", -12, false }, { "Memo1", -12, false }, { "Button1", -12, false }, { "Panel6", -12, false },
        { "Label1", -12, true }, { "Label2", -12, true }, { "Label3", -12, false }, { "Panel7", -16, true },
    };
    for (const TFontCase& row : cases) {
        SCOPED_TRACE(row.Control);
        LOGFONTW font = FontOf((*this)[row.Control]);
        EXPECT_EQ(font.lfHeight, row.Height);
        EXPECT_EQ(font.lfWeight >= FW_BOLD, row.Bold);
        EXPECT_EQ(font.lfCharSet, HANGEUL_CHARSET);
        EXPECT_EQ(std::wstring(font.lfFaceName), Wide("굴림"));
    }
}

TEST_F(Form1Window, FocusStartsInEdit6AndTabCyclesThroughTheFieldsInTabOrder)
{
    // Edit6 stands at both ends to show that the cycle closes. Each round checks the focus before
    // it presses Tab, so Memo1 also has to let the key go instead of keeping it as text.
    const char* forwards[] = { "Edit6", "Edit3", "Edit2", "Edit1", "Edit4", "Edit5", "Button1", "Memo1", "Edit6" };
    ASSERT_EQ(GetFocus(), (*this)["Edit6"]);
    for (const char* name : forwards) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetFocus(), (*this)[name]);
        PressKey(*Form, VK_TAB);
    }
}

TEST_F(Form1Window, ShiftTabCyclesTheOtherWay)
{
    const char* backwards[] = { "Edit6", "Memo1", "Button1", "Edit5", "Edit4", "Edit1", "Edit2", "Edit3", "Edit6" };
    for (const char* name : backwards) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetFocus(), (*this)[name]);
        PressKey(*Form, VK_TAB, TShift::Down);
    }
}

TEST_F(Form1Window, EnterInEveryFieldAndOnTheButtonRunsTheConversion)
{
    PrepareList(1);
    SetText("Edit6", L"0");
    const char* where[] = { "Edit6", "Edit3", "Edit2", "Edit1", "Edit4", "Edit5", "Button1" };
    int runs = 0;
    for (const char* name : where) {
        SCOPED_TRACE(name);
        SetFocus((*this)[name]);
        // Clears away the status of the round before, which would otherwise satisfy the check even
        // if this Enter did nothing.
        SetText("Panel7", L"-");
        PressKey(*Form, VK_RETURN);
        ++runs;
        EXPECT_EQ(Text("Panel7"), Wide(DoneStatusText));
    }
    std::string db = ReadWholeFile(Directory / "links.db");
    // The list holds one link and each run appends to the same file, so seven runs must leave
    // seven line ends.
    EXPECT_EQ(std::count(db.begin(), db.end(), '\n'), runs);
}

TEST_F(Form1Window, EnterInTheLogAndEscapeAnywherePressNoButton)
{
    PrepareList(1);
    SetText("Edit6", L"0");
    TMessageBoxWatcher watcher;
    SetFocus((*this)["Memo1"]);
    PressKey(*Form, VK_RETURN);
    for (const char* name : { "Edit6", "Edit5", "Button1", "Memo1" }) {
        SCOPED_TRACE(name);
        SetFocus((*this)[name]);
        PressKey(*Form, VK_ESCAPE);
        EXPECT_TRUE(IsWindow(Form->Handle()));
    }
    // The start text is still there, so no run has even begun; a failed one would have left the
    // waiting text instead.
    EXPECT_EQ(Text("Panel7"), L"Velmoth.");
    EXPECT_FALSE(fs::exists(Directory / "links.db"));
    EXPECT_TRUE(watcher.Seen().empty());
}

TEST_F(Form1Window, ConversionAppendsTheRecordsAndShowsEveryLinkInTheLog)
{
    if (GetACP() != 949)
        GTEST_SKIP() << "the field values are checked as code page 949 bytes; the ANSI code page is " << GetACP();
    PrepareList(3);
    SetText("Edit6", L"41");
    ClickButton1();

    const std::string entryDate = "2001\xB3\xE2-02\xBF\xF9-01\xC0\xCF"; // 2001년-02월-01일 in code page 949
    TRecordValues typed { entryDate, "WebSource", "Site Editor", "site@example.com" };
    std::string expected;
    for (int n = 1; n <= 3; ++n) {
        TLinkRecord record { "http://site" + std::to_string(n) + ".example/", "Title " + std::to_string(n),
            "About " + std::to_string(n) };
        std::string line = FormatRecordLine(41 + n, record, typed);
        expected += line.substr(0, line.size() - 1) + "\r\n";
    }
    EXPECT_EQ(ReadWholeFile(Directory / "links.db"), expected);
    std::wstring log;
    for (const std::string& line : SampleLogLines(3))
        log += Wide(line) + L"\r\n";
    EXPECT_EQ(Text("Memo1"), log);
    EXPECT_EQ(Text("Panel7"), Wide(DoneStatusText));
}

TEST_F(Form1Window, LogShowsTheInputsBytesInTheAnsiCodePage)
{
    // The same bytes stand for other characters in another code page, so the Korean text expected
    // below holds only under 949.
    if (GetACP() != 949)
        GTEST_SKIP() << "the input is code page 949; the ANSI code page is " << GetACP();
    WriteWholeFile(Directory / "list.html", "<a href=http://a/><b>\xC7\xD1\xB1\xDB</b></a>\n\xBC\xB3\xB8\xED<br>");
    SetText("Edit5", WideFromAnsi(Directory / "list.html"));
    SetText("Edit6", L"0");
    ClickButton1();
    EXPECT_EQ(Text("Memo1"), L"http://a/\r\n" + Wide("한글") + L"\r\n" + Wide("설명") + L"\r\n");
}

TEST_F(Form1Window, FailedRunShowsTheApplicationsErrorBoxOverTheDisabledWindowWithTheLogSoFar)
{
    // The first link is well formed and the second one makes the run fail, so there is already a
    // record and a piece of log when the error box appears.
    WriteWholeFile(Directory / "list.html", SampleList(1) + "\n<a href=https://b/><b>B</b></a>\nD<br>");
    SetText("Edit5", WideFromAnsi(Directory / "list.html"));
    SetText("Edit6", L"0");
    // SampleRecords is given no field values, so the fields whose text would enter the records are
    // emptied before the comparison.
    for (const char* value : { "Edit4", "Edit1", "Edit3", "Edit2" })
        SetText(value, L"");
    SetFocus((*this)["Edit2"]);
    // The watcher is given the form so that it can note its enabled state and its log while the
    // box is open. Both may have changed by the time PressKey returns.
    TMessageBoxWatcher watcher(Form.get());
    PressKey(*Form, VK_RETURN);

    ASSERT_EQ(watcher.Seen().size(), 1u);
    const TSeenBox& box = watcher.Seen()[0];
    EXPECT_EQ(box.Caption, Wide("에러 "));
    EXPECT_EQ(box.Text, Wide("자료 구조가 잘못되어 변환에 실패하였습니다."));
    // The system disables only the window that owns a message box. As that is the application
    // window, the form has to be disabled by the program itself, which is why both states are
    // checked.
    EXPECT_EQ(box.Owner, Application->Handle());
    EXPECT_FALSE(box.OwnerEnabled);
    EXPECT_FALSE(box.WindowEnabled);
    EXPECT_EQ(box.LogWhileShown, L"http://site1.example/\r\nTitle 1\r\nAbout 1\r\n");
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_EQ(GetFocus(), (*this)["Edit2"]);
    EXPECT_EQ(Text("Panel7"), Wide(WaitStatusText));
    // Records written before the failure stay in the file: the run is not undone.
    EXPECT_EQ(ReadWholeFile(Directory / "links.db"), SampleRecords(1, 1));
}

TEST_F(Form1Window, EmptyFieldsAtStartEndInTheErrorBoxAndTouchNoFile)
{
    TMessageBoxWatcher watcher;
    // The focus starts in Edit6, so this Enter runs the conversion with both the start number and
    // the file name empty.
    PressKey(*Form, VK_RETURN);
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_EQ(watcher.Seen()[0].Caption, Wide("에러 "));
    EXPECT_EQ(Text("Memo1"), L"");
    EXPECT_FALSE(fs::exists(Directory / "links.db"));
}

TEST_F(Form1Window, FieldTheCodePageCannotHoldEndsInTheErrorBoxAndTouchesNoFile)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the fields are typed in Korean, which code page 1252 cannot hold; the ANSI code page is "
                     << GetACP();
    const std::string list = Directory / "list.html";
    WriteWholeFile(list, SampleList(1));
    struct THeld {
        const char* Field;
        std::wstring Text;
        const wchar_t* Name; // as the log names it
    };
    const THeld held[] = {
        { "Edit6", L"0", L"start number" }, { "Edit5", WideFromAnsi(list), L"file name" },
        { "Edit4", L"2001-02-01", L"date" }, { "Edit1", L"News", L"category" }, { "Edit3", L"Editor", L"name" },
        { "Edit2", L"e@example.com", L"e-mail" },
    };
    auto typeHeld = [&] {
        for (const auto& [field, text, name] : held)
            SetText(field, text);
    };
    for (const auto& [field, text, name] : held) {
        SCOPED_TRACE(field);
        // Puts good values back into all the fields, so that only the one changed next holds
        // Korean and the log can name no other.
        typeHeld();
        SetText(field, Wide("한국") + text);
        TMessageBoxWatcher watcher;
        ClickButton1();
        ASSERT_EQ(watcher.Seen().size(), 1u);
        EXPECT_EQ(watcher.Seen()[0].Caption, Wide("에러 "));
        EXPECT_EQ(watcher.Seen()[0].Text, Wide("자료 구조가 잘못되어 변환에 실패하였습니다."));
        EXPECT_EQ(Text("Panel7"), Wide(WaitStatusText));
        EXPECT_EQ(Text("Memo1"), std::wstring(L"the ") + name
                + L" holds characters that the system's code page 1252 cannot hold: nothing was written\r\n");
        EXPECT_FALSE(fs::exists(Directory / "links.db"));
    }
    // The counterpart to the loop: the same values without the Korean prefix go through, so the
    // prefix alone caused the refusals. The start number 0 gives record 1.
    typeHeld();
    ClickButton1();
    EXPECT_EQ(ReadWholeFile(Directory / "links.db"),
        "1|Title 1|http://site1.example/|2001-02-01|News||About 1||Editor|e@example.com|0|No|No|0|0|Yes||No\r\n");
}

TEST_F(Form1Window, SecondRunShowsOnlyItsOwnLines)
{
    PrepareList(2);
    SetText("Edit6", L"0");
    ClickButton1();
    // The shorter second list makes leftovers visible: a log that was not cleared would hold 6 + 3
    // lines instead of 3.
    PrepareList(1);
    ClickButton1();
    EXPECT_EQ(Text("Memo1"), L"http://site1.example/\r\nTitle 1\r\nAbout 1\r\n");
}

// The last lines of a run say how it ended: after a run the log stands at its
// end, however long it is.
TEST_F(Form1Window, LogShowsTheLastLinesOfALongRun)
{
    PrepareList(100);
    SetText("Edit6", L"0");
    ClickButton1();
    HWND log = (*this)["Memo1"];
    // 300 lines, each ended by its break, and the empty one after the last.
    int lines = static_cast<int>(SendMessageW(log, EM_GETLINECOUNT, 0, 0));
    ASSERT_EQ(lines, 301);
    const int lastLine = 299;
    wchar_t text[64] {};
    *reinterpret_cast<WORD*>(text) = 63;
    // EM_GETLINE reads the capacity from the buffer's first word and writes no closing zero, so
    // one is put at the returned length. That is at most 63, which still lies within the 64
    // characters.
    text[SendMessageW(log, EM_GETLINE, lastLine, reinterpret_cast<LPARAM>(text))] = L'\0';
    EXPECT_EQ(std::wstring(text), L"About 100");

    EXPECT_GT(SendMessageW(log, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    LRESULT start = SendMessageW(log, EM_LINEINDEX, lastLine, 0);
    // The row is packed into the high word. It is read as signed because it is negative for a
    // character scrolled off above the pane.
    int top = static_cast<short>(HIWORD(SendMessageW(log, EM_POSFROMCHAR, start, 0)));
    RECT shown {};
    SendMessageW(log, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
    HDC context = GetDC(log);
    HGDIOBJ previous = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(log, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics {};
    // The log's font is selected beforehand, since the metrics are those of whatever font the
    // context holds.
    GetTextMetricsW(context, &metrics);
    SelectObject(context, previous);
    ReleaseDC(log, context);
    EXPECT_GE(top, shown.top);
    // The line's full height has to fit; checking its top alone would accept a line that is cut
    // off halfway.
    EXPECT_LE(top + metrics.tmHeight, shown.bottom) << "the last line lies below the pane's end";
}

// The ANSI file functions stop at 260 characters, however deep the user's
// folders go.
TEST_F(Form1Window, PathLongerThanTheAnsiLimitTypedIntoEdit5IsConverted)
{
    TDeepDirectory deep(Directory.Path());
    deep.Write("list.html", SampleList(2));
    // Makes sure that the path really passes the limit, however short the temporary directory's
    // own path is.
    ASSERT_GT((deep / "list.html").size(), 300u);
    SetText("Edit5", WideFromAnsi(deep / "list.html"));
    SetText("Edit6", L"0");
    for (const char* value : { "Edit4", "Edit1", "Edit3", "Edit2" })
        SetText(value, L"");
    TMessageBoxWatcher watcher;
    ClickButton1();
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_EQ(Text("Panel7"), Wide(DoneStatusText));
    // The records go to the current directory, not beside the deeply nested input.
    EXPECT_EQ(ReadWholeFile(Directory / "links.db"), SampleRecords(2, 1));
}

TEST_F(Form1Window, ChoosingTheApplicationsEntryActivatesTheWindowWithItsFocusWhereItWas)
{
    SetFocus((*this)["Edit3"]);
    Pump(*Form);
    // The task bar and Alt+Tab activate the window of the entry.
    SetActiveWindow(Application->Handle());
    Pump(*Form);
    // The application window does not keep the activation but passes it to the form, and the focus
    // returns to Edit3, not to the first field.
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_EQ(GetFocus(), (*this)["Edit3"]);
}

TEST_F(Form1Window, MinimisingTheApplicationsEntryHidesTheWindowAndRestoringItBringsItBack)
{
    SendMessageW(Application->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump(*Form);
    EXPECT_TRUE(IsIconic(Application->Handle()));
    // The form is hidden rather than minimised itself, so it leaves no icon of its own behind.
    EXPECT_FALSE(IsWindowVisible(Form->Handle()));

    SendMessageW(Application->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump(*Form);
    EXPECT_FALSE(IsIconic(Application->Handle()));
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
}

TEST_F(Form1Window, ClosingTheApplicationsEntryClosesTheWindow)
{
    SendMessageW(Application->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump(*Form);
    // The TForm1 object outlives its window, so it can still be asked for its handle. TearDown
    // then destroys a form whose window is already gone.
    EXPECT_EQ(Form->Handle(), nullptr) << "the window is gone";
    EXPECT_NE(Application->Handle(), nullptr);
}

TEST_F(Form1Window, ChosenFileReplacesEdit5AndTheChooserKeepsItsState)
{
    SetText("Edit5", L"typed by hand");
    Chooser.Answer = TFakeChooser::TAnswer::Confirm;
    Chooser.Path = L"C:\\lists\\links.html";
    HWND focus = GetFocus();
    ClickWithMouse(*Form, (*this)["Panel5"]);
    EXPECT_EQ(Text("Edit5"), L"C:\\lists\\links.html");
    EXPECT_EQ(Chooser.SeenFilter, "HTML|*.HTML|HTM|*.HTM|TEXT|*.TXT|All Files|*.*");
    EXPECT_EQ(GetFocus(), focus) << "the panel takes no focus";

    Chooser.Answer = TFakeChooser::TAnswer::Cancel;
    ClickWithMouse(*Form, (*this)["Panel5"]);
    EXPECT_EQ(Text("Edit5"), L"C:\\lists\\links.html");
    ASSERT_EQ(Chooser.SeenStates.size(), 2u);
    EXPECT_EQ(Chooser.SeenStates[0], Chooser.SeenStates[1]);
    // The first call sees the initial index 1, the second the 3 that the confirmed call left in
    // the state.
    EXPECT_EQ(Chooser.SeenFilterIndexes, (std::vector<DWORD> { 1, 3 }));
}

TEST_F(Form1Window, CancelledChooserLeavesEdit5AsItWas)
{
    // Run with an empty and a filled field, as a chooser that wrote its empty result after a
    // cancel would go unnoticed in an empty one. The answer is Cancel by default.
    for (const wchar_t* before : { L"", L"C:\\typed.html" }) {
        SCOPED_TRACE(Utf8FromWide(before));
        SetText("Edit5", before);
        ClickWithMouse(*Form, (*this)["Panel5"]);
        EXPECT_EQ(Text("Edit5"), before);
    }
}

TEST_F(Form1Window, PressOnThePanelReleasedElsewhereIsNoClick)
{
    Chooser.Answer = TFakeChooser::TAnswer::Confirm;
    HWND panel = (*this)["Panel5"];
    PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // Column 500 lies outside the panel, which is 163 wide. The release is still posted to the
    // panel, as it would arrive there while the panel holds the mouse capture.
    PostMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(500, 3));
    Pump(*Form);
    EXPECT_TRUE(Chooser.SeenStates.empty());
}

TEST_F(Form1Window, ExceptionInAHandlerIsShownAndTheWindowGoesOn)
{
    Chooser.Answer = TFakeChooser::TAnswer::Throw;
    TMessageBoxWatcher watcher(Form.get());
    ClickWithMouse(*Form, (*this)["Panel5"]);
    ASSERT_EQ(watcher.Seen().size(), 1u);
    // The title is the application's, not the one of a failed conversion: the exception went past
    // the form's own error box to the general handler.
    EXPECT_EQ(watcher.Seen()[0].Caption, L"Quorvane ");
    EXPECT_EQ(watcher.Seen()[0].Text, Wide("the chooser broke: 선택 실패"));
    EXPECT_EQ(watcher.Seen()[0].Owner, Application->Handle());
    EXPECT_FALSE(watcher.Seen()[0].WindowEnabled);

    // A complete conversion afterwards shows that the form was enabled again and still handles its
    // messages.
    PrepareList(1);
    SetText("Edit6", L"0");
    ClickButton1();
    EXPECT_EQ(Text("Panel7"), Wide(DoneStatusText));
}

// The sizes of icon that the task bar and Alt+Tab show.
TEST(ApplicationWindow, CarriesTheTitleAndTheProgramsIconInBothSizes)
{
    TApplicationWindow application(GetModuleHandleW(nullptr), "Quorvane ");
    EXPECT_EQ(WindowText(application.Handle()), L"Quorvane ");
    EXPECT_TRUE(AreTheProgramsIcons(IconsOf(application.Handle())));
}

TEST(DialogFilter, EndsEachPartWithAZeroAndTheWholeWithTwo)
{
    // The length is given because the text contains zeros, at the first of which the string would
    // otherwise end. The four pairs take 12, 10, 11 and 14 characters with their zeros, 47
    // together, and the closing zero makes 48.
    EXPECT_EQ(DialogFilter(Form1Layout().FileFilter),
        std::wstring(L"HTML\0*.HTML\0HTM\0*.HTM\0TEXT\0*.TXT\0All Files\0*.*\0\0", 48));
}

TEST(Application, ExceptionWhileTheWindowIsCreatedIsShownAndTheProgramEndsNormally)
{
    TMessageBoxWatcher watcher;
    // The lambda only throws, so its return type has to be written out; it would otherwise be
    // deduced as void and not fit what RunApplication expects.
    int exitCode = RunApplication(GetModuleHandleW(nullptr), SW_SHOWNORMAL,
        [](HINSTANCE, HWND) -> std::unique_ptr<TForm1> { throw std::runtime_error("the layout cannot be read"); });
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_EQ(watcher.Seen()[0].Caption, L"Quorvane ");
    EXPECT_EQ(watcher.Seen()[0].Text, L"the layout cannot be read");
    // The application window is gone by now, so its handle can only be compared with null. Its
    // title was noted while the box was open.
    EXPECT_NE(watcher.Seen()[0].Owner, nullptr) << "the application window owns the box";
    EXPECT_EQ(watcher.Seen()[0].OwnerTitle, L"Quorvane ");
    EXPECT_EQ(Form1, nullptr);
}

TEST(Application, ClosingTheMainWindowEndsTheLoopWithExitCodeZero)
{
    bool sawForm = false;
    int exitCode = RunApplication(GetModuleHandleW(nullptr), SW_SHOWNORMAL, [&](HINSTANCE instance, HWND application) {
        auto form = std::make_unique<TForm1>(instance, TForm1Options { .Application = application });
        // Posted, not sent: the message waits in the queue until the loop runs, so the window is
        // still alive when the form is returned.
        PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
        sawForm = true;
        return form;
    });
    EXPECT_TRUE(sawForm);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(Form1, nullptr);
}

TEST(InputMethod, FindsTheLayoutOfTheLanguageAmongThoseInstalled)
{
    // The low word of a layout handle is its language, 0x0409 for English and 0x0412 for Korean;
    // the high word tells layouts of one language apart. FindLayout has to match korean although
    // its high word is 0xE001. The values are made up, so nothing need be installed.
    HKL english = reinterpret_cast<HKL>(static_cast<UINT_PTR>(0x04090409));
    HKL korean = reinterpret_cast<HKL>(static_cast<UINT_PTR>(0xE0010412));
    const HKL both[] = { english, korean };
    EXPECT_EQ(FindLayout(both, KoreanLanguage), korean);
    EXPECT_EQ(FindLayout(std::span(both, 1), KoreanLanguage), nullptr);
    EXPECT_EQ(FindLayout({}, KoreanLanguage), nullptr);
}

TEST_F(Form1Window, TextControlsAskForTheKoreanLayoutWhileTheyHaveTheFocus)
{
    std::vector<HKL> installed(static_cast<size_t>(GetKeyboardLayoutList(0, nullptr)));
    // The first call only counts the layouts and the second fetches them. Resizing to what was
    // fetched drops empty entries should the list have shrunk in between.
    installed.resize(static_cast<size_t>(GetKeyboardLayoutList(static_cast<int>(installed.size()), installed.data())));
    HKL korean = FindLayout(installed, KoreanLanguage);
    auto other = std::find_if(installed.begin(), installed.end(),
        [](HKL layout) { return LOWORD(reinterpret_cast<UINT_PTR>(layout)) != KoreanLanguage; });
    if (!korean || other == installed.end())
        GTEST_SKIP() << "the system lacks the Korean keyboard layout or another one: " << installed.size();
    HKL standard = nullptr;
    SystemParametersInfoW(SPI_GETDEFAULTINPUTLANG, 0, &standard, 0);
    // Button1 takes no text and asks for no layout, so the loop starts from a state in which the
    // next field's request is visible.
    SetFocus((*this)["Button1"]);
    Pump(*Form);
    // A Korean layout already in force would let the first check pass without the form doing
    // anything.
    ActivateKeyboardLayout(*other, 0);
    // Leaving a text control brings back the user's default input language, not the layout active
    // before. If the system names no default, the one activated above is expected to return.
    HKL expectedBack = standard ? standard : *other;
    for (const char* name : { "Edit6", "Edit3", "Edit2", "Edit1", "Edit4", "Edit5", "Memo1" }) {
        SCOPED_TRACE(name);
        SetFocus((*this)[name]);
        Pump(*Form);
        EXPECT_EQ(GetKeyboardLayout(0), korean);
        SetFocus((*this)["Button1"]);
        Pump(*Form);
        EXPECT_EQ(GetKeyboardLayout(0), expectedBack);
    }
}

}

