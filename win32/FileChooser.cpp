#include "win32/FileChooser.h"

#include "platform/WindowsText.h"

#include <commdlg.h>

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
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING
        | OFN_NOCHANGEDIR;

    TCurrentDirectoryKeeper keeper;
    if (!GetOpenFileNameW(&dialog))
        return false;
    state.FilterIndex = dialog.nFilterIndex;
    chosenPath = state.FileName.data();
    return true;
}
