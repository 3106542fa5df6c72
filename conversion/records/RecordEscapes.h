#pragma once

// The escapes of a record's values, the format's own, and their reading back
// as the directory reads them: "|" becomes "~~", LF becomes "``" and CR is
// dropped, so that no value can add a field or a line; the directory reads
// "~~" back as "|" and "``" as a line break. Not every value reads back as
// it was: one that holds an escape of its own ("~~", "``"), or "~" before a
// byte that becomes "~~" (or "`" before one that becomes "``"), reads back
// otherwise, which LinkWarnings.h tells the user of.

#include "conversion/scan/ScanKernel.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// What each of EscapedBytes becomes, in its order.
inline constexpr std::string_view EscapeOf[] = { "~~", "``", "" };
static_assert(std::size(EscapeOf) == EscapedBytes.size(), "an escape for each byte a record escapes");
// The directory reads an escape back by its first byte and the same again:
// each escape is two of one of EscapeBytes, each of those starts one.
static_assert([] {
    size_t made = 0;
    for (std::string_view escape : EscapeOf) {
        if (escape.empty())
            continue;
        if (escape.size() != 2 || escape[0] != escape[1] || EscapeBytes.find(escape[0]) == std::string_view::npos)
            return false;
        ++made;
    }
    return made == EscapeBytes.size();
}(), "each escape is one of EscapeBytes twice, and each of them makes one");

// The most bytes `value` takes escaped.
constexpr size_t EscapedRoom(std::string_view value)
{
    return 2 * value.size();
}
static_assert(std::all_of(std::begin(EscapeOf), std::end(EscapeOf), [](std::string_view escape) {
    return escape.size() <= 2;
}), "EscapedRoom has room for every escape");

// `value` escaped at `out`, which has EscapedRoom(value) bytes; returns the
// end of what was written.
char* WriteEscaped(char* out, std::string_view value);

void AppendEscaped(std::string& out, std::string_view value);

// A value of a record line as the directory reads it back: each escape as
// the byte it was made of, every other byte as it is.
std::string DecodedAsTheDirectory(std::string_view field);
