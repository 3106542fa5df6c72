#pragma once

// The record numbers already in a links.db, so that a new run can go on
// after them. links.db is read as the bytes it holds: lines end at LF only,
// and CR and Ctrl-Z are data like any other byte.

#include "platform/ByteStream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The first field of a links.db line when it is a decimal integer: an
// optional "-" and digits within 32 bits.
std::optional<int32_t> RecordNumberOf(std::string_view line);

// The largest field `idColumn` (counted from 0) of the source's lines that
// is a decimal integer (an optional "-" and digits within 32 bits), 0 when
// no line has one. Throws what the source throws.
int32_t LargestRecordNumber(TByteSource& source, size_t idColumn = 0);
