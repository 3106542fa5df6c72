#pragma once

// Text between the program's three encodings on Windows: UTF-8 (the
// program's own texts and the command line's arguments), the wide
// characters of the system's API, and the ANSI code page (the bytes of the
// input, of the fields' values and of links.db). Windows only. Which texts
// may lose a character is the caller's to say: a value to be written is
// refused, a text people only read may show the code page's stand-ins.

#include "platform/UnrepresentableText.h"

#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromAnsi(std::string_view bytes);

// `text` in the ANSI code page, exactly: throws EUnrepresentableText
// when the code page lacks a character, where its default character or a
// look-alike would change the text.
std::string AnsiFromWide(std::wstring_view text);
// `text` in the ANSI code page for people to read: a character the code page
// lacks becomes its default character (never a look-alike).
std::string ShownAnsiFromWide(std::wstring_view text);
