#pragma once

// Conversions at the edge of the wide-character API. The window shows every
// text through it, so Korean appears on any Windows: the layout's and the
// run's own texts are UTF-8, the input's bytes and the fields' values are in
// the ANSI code page, as the program has always kept them.

#include "Win32Api.h"

#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromAnsi(std::string_view bytes);
// Characters the ANSI code page lacks become its default character.
std::string AnsiFromWide(std::wstring_view text);

// The window's text, as GetWindowTextW gives it.
std::wstring WindowText(HWND window);
