#pragma once

// The text that the converter takes from the system and writes to links.db:
// its arguments, and the values made of them and of the window's start
// texts, which are UTF-8. On Windows the values are bytes of the ANSI code
// page (converted by platform/WindowsText.h), which may lack characters
// of a text; elsewhere every text stays the bytes it is. Knows nothing of
// options or of what a value means.

#include "platform/UnrepresentableText.h"

#include <string>
#include <string_view>
#include <vector>

// The arguments after the program's name, as SystemTextFromUtf8 takes them:
// on Windows UTF-8 made from the wide command line, before any code page
// could replace a character; elsewhere the argument bytes unchanged.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// What becomes of a character that the code page lacks.
enum class TMissingCharacter {
    Refuse,  // EUnrepresentableText: a value to write must be what was given
    Replace, // the code page's default character: text people only read
};

// `text` in the system's 8-bit code page.
std::string SystemTextFromUtf8(std::string_view text, TMissingCharacter missing);

// The charset of the text the system hands the converter, named as
// platform/TextConversion.h names charsets: the locale's codeset on POSIX
// ("UTF-8", "EUC-KR", "ANSI_X3.4-1968"), the ANSI code page on Windows
// ("CP949", "UTF-8" for code page 65001).
std::string SystemCharset();

// The system's own name of that charset, for messages: the locale's
// codeset or "code page 1252".
std::string SystemTextEncodingName();
