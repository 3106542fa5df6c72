#pragma once

// The text that the converter takes from the system and writes to links.db:
// its arguments, and the values made of them and of the window's start
// texts, which are UTF-8. On Windows the values are bytes of the ANSI code
// page (converted by platform/WindowsText.h), which may lack characters
// of a text; elsewhere every text stays the bytes it is. Knows nothing of
// options or of what a value means.

#include "platform/UnrepresentableText.h"
#include "directory/TextEncoding.h"

#include <optional>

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

// The encoding of the text the system hands the converter (the terminal's
// on POSIX, the ANSI code page on Windows), when it is one a directory keeps.
std::optional<TEncoding> SystemTextEncoding();

// The system's own name of that encoding, for messages: the locale's
// codeset ("UTF-8", "ANSI_X3.4-1968") or "code page 1252".
std::string SystemTextEncodingName();
