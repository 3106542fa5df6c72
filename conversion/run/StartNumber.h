#pragma once

// The start number as the user types it: leading spaces, then a signed
// decimal integer or a hexadecimal one after "$", "x", "X", "0x" or "0X",
// reaching the end of the text. Hexadecimal digits give the 32 bits of the
// number in two's complement, so "$FFFFFFFF" is -1.

#include <cstdint>
#include <string_view>

// Throws ELinkConversionError (InvalidStartNumber) for any other text.
int32_t ParseStartNumber(std::string_view text);
