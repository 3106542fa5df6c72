#pragma once

// Text that may hold any byte, made fit to show to a person: every control
// byte but tab, 0x00 to 0x1F, is written as a backslash, "x" and two capital
// hexadecimal digits, ESC as "\x1B". Written to a terminal such a byte could
// move its cursor, retitle its window or answer back as typed input, and a
// NUL ends a message carried as a C string, an exception's what() among them.
// Tab and every byte from 0x20 up pass unchanged, so Korean text in UTF-8 or
// code page 949 reads as it is. A backslash is not escaped, so the escaping
// cannot be undone: it is for reading, not for reading back.

#include <string>
#include <string_view>

// `text` appended to `out` with its control bytes escaped.
void AppendControlBytesEscaped(std::string& out, std::string_view text);
