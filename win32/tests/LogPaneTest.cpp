/*
 * Checks what a log pane holds after lines are added, dropped or cleared, and what an edit control
 * shows of it. Each test feeds a TLogPane through AddLine and compares Text, DroppedLines or the
 * control's own text.
 */
#include "win32/LogPane.h"

#include "platform/WindowsText.h"
#include "win32/WindowText.h"

#include <gtest/gtest.h>

namespace {

TEST(LogPane, EveryLineEndsWithCrLfAndAnEmptyTextIsAnEmptyLine)
{
    TLogPane log;
    log.AddLine("http://a/");
    log.AddLine("");
    log.AddLine("About");
    EXPECT_EQ(log.Text(), L"http://a/\r\n\r\nAbout\r\n");
}

TEST(LogPane, ClearLeavesNoLine)
{
    TLogPane log(2);
    // Five lines go into a pane that holds two, so lines have already been dropped when Clear
    // runs, and the zero count below shows that Clear resets it.
    for (int n = 0; n < 5; ++n)
        log.AddLine("line");
    log.Clear();
    EXPECT_EQ(log.Text(), L"");
    EXPECT_EQ(log.DroppedLines(), 0);
    log.AddLine("");
    EXPECT_EQ(log.Text(), L"\r\n") << "one empty line";
}

TEST(LogPane, PastItsCapacityKeepsTheLastLinesAndSaysHowManyWentBefore)
{
    struct TCase {
        const char* Name;
        size_t Capacity;
        int Lines;
        uint64_t Dropped;
        const wchar_t* Kept;
    };
    const TCase cases[] = {
        { "ExactlyFull", 2, 2, 0, L"line1\r\nline2\r\n" },
        { "OneTooMany", 2, 3, 1, L"line2\r\nline3\r\n" },
        { "ManyTooMany", 2, 9, 7, L"line8\r\nline9\r\n" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TLogPane log(row.Capacity);
        for (int n = 1; n <= row.Lines; ++n)
            log.AddLine("line" + std::to_string(n));
        EXPECT_EQ(log.DroppedLines(), row.Dropped);
        // The note takes a line of its own before the kept ones: nine lines at capacity two give
        // the note for 7, then line8 and line9.
        std::wstring notice = row.Dropped == 0 ? L"" : WideFromUtf8(TLogLines::OmittedLinesNote(row.Dropped)) + L"\r\n";
        EXPECT_EQ(log.Text(), notice + row.Kept);
    }
}

TEST(LogPane, ShowsItsLinesInTheEditControlInOnePiece)
{
    HWND edit = CreateWindowExW(0, L"EDIT", L"old", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0, 100, 100, nullptr,
        nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    TLogPane log;
    const std::string line(200, 'x');
    for (int n = 0; n < 1000; ++n)
        log.AddLine(line);
    log.ShowIn(edit);
    // 200 characters plus CR LF make 202 a line.
    EXPECT_EQ(GetWindowTextLengthW(edit), 1000 * 202);
    log.Clear();
    log.ShowIn(edit);
    EXPECT_EQ(WindowText(edit), L"");
    DestroyWindow(edit);
}

}
