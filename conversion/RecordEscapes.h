#pragma once

// The escapes of a record's values, the format's own: "|" becomes "~~", LF
// becomes "``" and CR is dropped, so that no value can add a field or a
// line. The directory reads "~~" back as "|" and "``" as a line break.

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes `value` takes escaped.
constexpr size_t EscapedRoom(std::string_view value)
{
    return 2 * value.size();
}

// `value` escaped at `out`, which has EscapedRoom(value) bytes; returns the
// end of what was written.
char* WriteEscaped(char* out, std::string_view value);

void AppendEscaped(std::string& out, std::string_view value);
