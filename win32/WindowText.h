#pragma once

// A window's text as the wide-character API gives it. The conversions to and
// from UTF-8 and the ANSI code page are platform/WindowsText.h's.

#include "win32/Win32Api.h"

#include <string>

// The window's text, as GetWindowTextW gives it.
std::wstring WindowText(HWND window);
