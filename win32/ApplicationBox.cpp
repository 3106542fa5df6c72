#include "win32/ApplicationBox.h"

#include "platform/WindowsText.h"
#include "win32/ProgramIcon.h"

#include <vector>

namespace {

// The box disables only its owner; the main window is owned by that owner,
// not the owner itself, so it is disabled here, with any other window of the
// thread that takes input, and enabled again afterwards.
class TOtherWindowsDisabled {
public:
    explicit TOtherWindowsDisabled(HWND owner)
        : Owner_(owner)
    {
        EnumThreadWindows(GetCurrentThreadId(), Disable, reinterpret_cast<LPARAM>(this));
    }
    ~TOtherWindowsDisabled()
    {
        for (auto window = Disabled_.rbegin(); window != Disabled_.rend(); ++window)
            EnableWindow(*window, TRUE);
    }
    TOtherWindowsDisabled(const TOtherWindowsDisabled&) = delete;
    TOtherWindowsDisabled& operator=(const TOtherWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM state) noexcept
    {
        auto* self = reinterpret_cast<TOtherWindowsDisabled*>(state);
        if (window == self->Owner_ || !IsWindowVisible(window) || !IsWindowEnabled(window))
            return TRUE;
        EnableWindow(window, FALSE);
        self->Disabled_.push_back(window);
        return TRUE;
    }

    HWND Owner_;
    std::vector<HWND> Disabled_;
};

}

HWND ApplicationWindowOf(HWND window)
{
    HWND application = GetAncestor(window, GA_ROOT);
    while (HWND owner = GetWindow(application, GW_OWNER))
        application = owner;
    return application;
}

int ShowApplicationBox(HWND application, std::string_view text, std::string_view caption, UINT type)
{
    HWND active = GetActiveWindow();
    int answer = 0;
    {
        TOtherWindowsDisabled disabled(application);
        TProgramIconOnDialogs icon;
        answer = MessageBoxW(application, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), type);
    }
    // As the box closed, the system activated its owner, which had nothing
    // to pass the activation on to while the other windows were disabled.
    if (active && IsWindow(active))
        SetActiveWindow(active);
    return answer;
}
