#include "conversion/RecordEscapes.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t Ones = 0x0101010101010101u;

// The bytes of `word` equal to `byte` have their high bit set; so may a byte
// above one of them, never one below, so the lowest set bit is exact.
inline uint64_t BytesEqual(uint64_t word, char byte)
{
    uint64_t x = word ^ (Ones * static_cast<unsigned char>(byte));
    return (x - Ones) & ~x & (Ones << 7);
}

// The first "|", LF or CR in [from, end), or end, eight bytes a step: few
// values hold one.
const char* FindEscapedByte(const char* from, const char* end)
{
    for (; end - from >= 8; from += 8) {
        uint64_t word;
        std::memcpy(&word, from, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        uint64_t found = BytesEqual(word, '|') | BytesEqual(word, '\n') | BytesEqual(word, '\r');
        if (found)
            return from + std::countr_zero(found) / 8;
    }
    for (; from < end; ++from) {
        if (*from == '|' || *from == '\n' || *from == '\r')
            return from;
    }
    return end;
}

}

char* WriteEscaped(char* out, std::string_view value)
{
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
        at = next + 1;
    }
}

void AppendEscaped(std::string& out, std::string_view value)
{
    size_t start = out.size();
    out.resize(start + EscapedRoom(value));
    out.resize(WriteEscaped(out.data() + start, value) - out.data());
}
