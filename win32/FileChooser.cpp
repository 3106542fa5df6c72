#include "win32/FileChooser.h"

#include "platform/WindowsText.h"
#include "win32/ProgramIcon.h"
#include "win32/WindowText.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string_view>

std::wstring DialogFilter(std::string_view filter)
{
    std::wstring parts = WideFromUtf8(filter);
    for (wchar_t& c : parts) {
        if (c == L'|')
            c = L'\0';
    }
    parts.push_back(L'\0');
    parts.push_back(L'\0');
    return parts;
}

namespace {

std::wstring CurrentDirectory()
{
    std::wstring directory(GetCurrentDirectoryW(0, nullptr), L'\0');
    directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
    return directory;
}

// OFN_NOCHANGEDIR alone does not hold for the open dialog on every Windows;
// putting the directory back does.
class TCurrentDirectoryKeeper {
public:
    TCurrentDirectoryKeeper()
        : Directory_(CurrentDirectory())
    {
    }
    ~TCurrentDirectoryKeeper()
    {
        if (!Directory_.empty())
            SetCurrentDirectoryW(Directory_.c_str());
    }
    TCurrentDirectoryKeeper(const TCurrentDirectoryKeeper&) = delete;
    TCurrentDirectoryKeeper& operator=(const TCurrentDirectoryKeeper&) = delete;

private:
    std::wstring Directory_;
};

// The dialog puts together the path it opens, the folder shown, a backslash
// and the name typed (the name alone where it names its drive), in buffers
// of its own of MAX_PATH characters, the ending zero one of them. Wine's
// dialog runs over them with a longer path and ends the program; the
// Explorer-style dialog of Windows keeps the typed name in MAX_PATH
// characters as well, so the bound takes nothing from it there. The dialog
// never meets a longer path: Open refuses a name, typed or chosen from the
// list, that makes a longer path with the folder, and says where to type it
// instead: the window's own path field, which opens a path of any length.
// The name box keeps whatever is typed, up to the chooser's own buffer:
// a box that cut a long path at the bound would hand the dialog another
// path, which it answers with "file not found" for a file that is there.
constexpr size_t LongestPath = MAX_PATH - 1;

constexpr std::wstring_view PathTooLongText
    = L"폴더와 파일 이름을 합친 경로가 259자를 넘어\n"
      L"이 대화 상자로는 열 수 없습니다.\n"
      L"더 긴 경로는 창의 경로 칸에 직접 입력하세요.";

BOOL CALLBACK FindEdit(HWND child, LPARAM found) noexcept
{
    wchar_t className[8] {};
    GetClassNameW(child, className, 8);
    if (_wcsicmp(className, L"Edit") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// The edit that the file name is typed into: inside the combo box cmb13 of
// the Explorer-style dialog, or edt1 in a dialog without that box.
HWND FileNameEdit(HWND dialog)
{
    HWND box = GetDlgItem(dialog, cmb13);
    if (!box)
        return GetDlgItem(dialog, edt1);
    HWND edit = nullptr;
    EnumChildWindows(box, FindEdit, reinterpret_cast<LPARAM>(&edit));
    return edit;
}

// The folder shown, named as the dialog names it in the path it puts
// together: a path, or the shell's name of a folder such as the desktop,
// which has no path.
size_t FolderNameLength(HWND dialog)
{
    LRESULT size = SendMessageW(dialog, CDM_GETFOLDERIDLIST, 0, 0);
    if (size <= 0)
        return 0;
    std::vector<BYTE> folder(static_cast<size_t>(size));
    SendMessageW(dialog, CDM_GETFOLDERIDLIST, folder.size(), reinterpret_cast<LPARAM>(folder.data()));
    PWSTR name = nullptr;
    if (FAILED(SHGetNameFromIDList(reinterpret_cast<PCIDLIST_ABSOLUTE>(folder.data()), SIGDN_DESKTOPABSOLUTEPARSING,
            &name)))
        return 0;
    size_t length = wcslen(name);
    CoTaskMemFree(name);
    return length;
}

// The length of the path that the dialog makes of its name box: the name
// where it names its drive, else the name after the folder's drive ("\x")
// or after the folder and a backslash.
size_t PathToOpenLength(HWND dialog)
{
    std::wstring name = WindowText(FileNameEdit(dialog));
    if (name.empty())
        return 0;
    if (!PathIsRelativeW(name.c_str()))
        return (PathGetDriveNumberW(name.c_str()) >= 0 ? 0 : 2) + name.size();
    return FolderNameLength(dialog) + 1 + name.size();
}

// Open, as the button, Enter or a double click on a file gives it, reaches
// the dialog as IDOK.
LRESULT CALLBACK RefuseLongPaths(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR identifier,
    DWORD_PTR) noexcept
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && PathToOpenLength(dialog) > LongestPath) {
        MessageBoxW(dialog, PathTooLongText.data(), WindowText(dialog).c_str(), MB_ICONWARNING | MB_OK);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(dialog, RefuseLongPaths, identifier);
    return DefSubclassProc(dialog, message, wParam, lParam);
}

// With OFN_EXPLORER the hook's dialog is an empty child of the system's.
UINT_PTR CALLBACK PrepareDialog(HWND hookDialog, UINT message, WPARAM, LPARAM) noexcept
{
    if (message != WM_INITDIALOG)
        return 0;
    HWND dialog = GetParent(hookDialog);
    SendMessageW(FileNameEdit(dialog), EM_LIMITTEXT, TFileChooserState::FileNameCapacity - 1, 0);
    SetWindowSubclass(dialog, RefuseLongPaths, 0, 0);
    return 0;
}

}

bool ChooseFileToOpen(HWND owner, std::string_view filter, TFileChooserState& state, std::wstring& chosenPath)
{
    std::wstring dialogFilter = DialogFilter(filter);
    OPENFILENAMEW dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = dialogFilter.c_str();
    dialog.nFilterIndex = state.FilterIndex;
    dialog.lpstrFile = state.FileName.data();
    dialog.nMaxFile = static_cast<DWORD>(state.FileName.size());
    // With a hook Windows shows the Explorer-style dialog, not the common
    // item dialog, whose name box no hook reaches.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING
        | OFN_NOCHANGEDIR | OFN_ENABLEHOOK;
    dialog.lpfnHook = PrepareDialog;

    TCurrentDirectoryKeeper keeper;
    TProgramIconOnDialogs icon;
    if (!GetOpenFileNameW(&dialog))
        return false;
    state.FilterIndex = dialog.nFilterIndex;
    chosenPath = state.FileName.data();
    return true;
}
