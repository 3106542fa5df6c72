#pragma once

// Conversions at the edge of the wide-character API. The window shows every
// text through it, so Korean appears on any Windows: the layout's and the
// run's own texts are UTF-8, the input's bytes and the fields' values are in
// the ANSI code page, as the program has always kept them.

#include "win32/Win32Api.h"

#include <stdexcept>
#include <string>
#include <string_view>

// A text that the ANSI code page cannot hold.
class EUnrepresentableAnsiText : public std::runtime_error {
public:
    explicit EUnrepresentableAnsiText(UINT codePage)
        : std::runtime_error("the ANSI code page " + std::to_string(codePage) + " cannot hold the text")
    {
    }
};

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromAnsi(std::string_view bytes);
// Throws EUnrepresentableAnsiText when the ANSI code page lacks a character,
// where a default character or a look-alike would change what was typed.
std::string AnsiFromWide(std::wstring_view text);

// The window's text, as GetWindowTextW gives it.
std::wstring WindowText(HWND window);
