#pragma once

// The file chooser: the system's dialog for opening one existing file, as a
// plain function so that the window's tests can put their own in its place.

#include "win32/Win32Api.h"

#include <string>
#include <string_view>
#include <vector>

// What the chooser remembers between openings for the life of the program:
// the file name buffer and the filter chosen the last time, so each opening
// starts where the last one ended.
struct TFileChooserState {
    // The longest path Windows has, and its zero.
    static constexpr size_t FileNameCapacity = 32768;
    std::vector<wchar_t> FileName = std::vector<wchar_t>(FileNameCapacity, L'\0');
    DWORD FilterIndex = 1; // counted from 1: the filter's first choice
};

// Opens the dialog over `owner` with the filter ("name|pattern|..."), one
// existing file, the read-only box hidden, resizable. The dialog takes a
// path of at most MAX_PATH - 1 characters: a longer one, typed or made of
// the folder and a name, is refused in the program's own box, which points
// to the window's path field, and the dialog stays open. The
// process's current directory is the same afterwards, so links.db stays
// where the program started. Returns true and the file's full path in
// `chosenPath` when the user confirmed a file; false on cancel or when the
// dialog failed, leaving `chosenPath` alone.
bool ChooseFileToOpen(HWND owner, std::string_view filter, TFileChooserState& state, std::wstring& chosenPath);

using TChooseFileFunction = bool (*)(HWND owner, std::string_view filter, TFileChooserState& state,
    std::wstring& chosenPath);

// "HTML|*.HTML|..." as the dialog takes it: each part ended by a zero, the
// whole by a second one.
std::wstring DialogFilter(std::string_view filter);
