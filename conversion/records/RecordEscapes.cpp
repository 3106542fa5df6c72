#include "conversion/records/RecordEscapes.h"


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
        std::string_view escape = EscapeOf[EscapedBytes.find(*next)];
        std::memcpy(out, escape.data(), escape.size());
        out += escape.size();
        at = next + 1;
    }
}

void AppendEscaped(std::string& out, std::string_view value)
{
    size_t start = out.size();
    out.resize(start + EscapedRoom(value));
    out.resize(WriteEscaped(out.data() + start, value) - out.data());
}

// The runs between the bytes of an escape copied whole, as most fields hold
// neither escape or only a few.
std::string DecodedAsTheDirectory(std::string_view field)
{
    std::string value;
    value.reserve(field.size());
    const char* at = field.data();
    const char* end = at + field.size();
    for (;;) {
        const char* next = FindTildeOrBackquote(at, end);
        value.append(at, static_cast<size_t>(next - at));
        if (next == end)
            return value;
        std::string_view rest(next, static_cast<size_t>(end - next));
        size_t escaped = 0;
        while (escaped < EscapedBytes.size() && (EscapeOf[escaped].empty() || !rest.starts_with(EscapeOf[escaped])))
            ++escaped;
        if (escaped < EscapedBytes.size()) {
            value += EscapedBytes[escaped];
            at = next + EscapeOf[escaped].size();
        } else {
            value += *next;
            at = next + 1;
        }
    }
}
