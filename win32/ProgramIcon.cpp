#include "win32/ProgramIcon.h"

#include <string_view>

namespace {

struct TProgramIcons {
    HICON Big;
    HICON Small;
};

// Not shared: the system keeps one shared copy of a resource, whatever size
// was asked for, and the small icon would be the big one scaled down.
HICON LoadProgramIcon(int widthMetric, int heightMetric)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
        GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

const TProgramIcons& ProgramIcons()
{
    static const TProgramIcons icons { LoadProgramIcon(SM_CXICON, SM_CYICON),
        LoadProgramIcon(SM_CXSMICON, SM_CYSMICON) };
    return icons;
}

bool IsDialogBox(HWND window)
{
    wchar_t className[8] {};
    GetClassNameW(window, className, 8);
    return std::wstring_view(className) == L"#32770";
}

// A dialog that has an icon keeps it: one given its own, or one given the
// program's at an earlier activation.
LRESULT CALLBACK GiveDialogsTheIcon(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (IsDialogBox(window) && !SendMessageW(window, WM_GETICON, ICON_SMALL, 0))
            ShowProgramIcon(window);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}

void ShowProgramIcon(HWND window)
{
    const TProgramIcons& icons = ProgramIcons();
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.Big));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.Small));
}

TProgramIconOnDialogs::TProgramIconOnDialogs()
    : Hook_(SetWindowsHookExW(WH_CBT, GiveDialogsTheIcon, nullptr, GetCurrentThreadId()))
{
}

TProgramIconOnDialogs::~TProgramIconOnDialogs()
{
    if (Hook_)
        UnhookWindowsHookEx(Hook_);
}
