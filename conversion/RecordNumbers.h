#pragma once

// The record numbers already in a links.db, so that a new run can go on
// after them. links.db is read as the bytes it holds: lines end at LF only,
// and CR and Ctrl-Z are data like any other byte.

#include "conversion/ByteStream.h"

#include <cstdint>
#include <string_view>

// The largest first field of the source's lines that is a decimal integer
// (an optional "-" and digits within 32 bits), 0 when no line has one.
// Throws what the source throws.
int32_t LargestRecordNumber(TByteSource& source);

// Whether `field` is such a decimal integer; its value in `number`.
bool ParseRecordNumber(std::string_view field, int32_t& number);
