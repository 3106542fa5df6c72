#pragma once

// The record numbers already in a links.db, so that a new run can go on
// after them.

#include "ByteStream.h"

#include <cstdint>
#include <memory>
#include <string_view>

// The largest first field of the source's lines that is a decimal integer
// (an optional "-" and digits within 32 bits), 0 when no line has one.
// Throws ELinkConversionError (InputReadFailed).
int32_t LargestRecordNumber(std::unique_ptr<TByteSource> source);

// Whether `field` is such a decimal integer; its value in `number`.
bool ParseRecordNumber(std::string_view field, int32_t& number);
