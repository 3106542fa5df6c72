/*
 * Copies the stretches between escaped bytes whole and writes replacements in between.
 * AppendEscaped grows the string to the worst case first, then cuts it to what was written.
 */
#include "conversion/RecordEscapes.h"

#include "conversion/ScanKernel.h"

#include <cstring>

char* WriteEscaped(char* out, std::string_view value)
{
    // An empty view may hold no bytes at all, which memcpy may not be given.
    if (value.empty())
        return out;
    const char* at = value.data();
    const char* end = at + value.size();
    for (;;) {
        const char* next = FindEscapedByte(at, end);
        std::memcpy(out, at, next - at);
        out += next - at;
        if (next == end)
            return out;
        if (*next == '|') {
            out[0] = out[1] = '~';
            out += 2;
        } else if (*next == '\n') {
            out[0] = out[1] = '`';
            out += 2;
        }
        // Passes the byte found, so one without a replacement is dropped: "a|b" and a CR give
        // "a~~b".
        at = next + 1;
    }
}

void AppendEscaped(std::string& out, std::string_view value)
{
    size_t start = out.size();
    out.resize(start + EscapedRoom(value));
    out.resize(WriteEscaped(out.data() + start, value) - out.data());
}
