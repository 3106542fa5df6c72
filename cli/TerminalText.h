#pragma once

// Log lines shown on a terminal. A title may hold any byte, and ESC or
// another control byte written to a terminal could move its cursor, retitle
// its window or answer back as typed input; such bytes are shown as "\x1B"
// instead, as conversion/ControlBytes.h escapes them for every message. Tab
// and every byte from 0x20 up pass unchanged, so Korean text and UTF-8 read
// as they are.

#include <string>
#include <string_view>

// `text` appended to `out` with every control byte but tab, 0x00 to 0x1F,
// written as a backslash, "x" and two capital hexadecimal digits.
void AppendForTerminal(std::string& out, std::string_view text);
