// The portable kernel: a byte at a time, on any processor. Slower than a
// vector kernel, and the one the others are held to.

#include "conversion/ScanKernel.h"

#include <array>
#include <bit>

namespace {

// The kinds of TIndexedByte each byte value is, one bit per kind.
constexpr std::array<uint8_t, 256> KindsOfBytes = [] {
    std::array<uint8_t, 256> kinds {};
    for (size_t kind = 0; kind < IndexedByteKinds; ++kind)
        kinds[static_cast<unsigned char>(IndexedBytes[kind])] |= uint8_t(1u << kind);
    return kinds;
}();

unsigned BuildIndex(const char* bytes, size_t size, uint64_t* words)
{
    unsigned present = 0;
    for (size_t start = 0; start < size; start += IndexBlockSize, words += IndexedByteKinds) {
        uint64_t block[IndexedByteKinds] = {};
        size_t count = size - start < IndexBlockSize ? size - start : IndexBlockSize;
        for (size_t bit = 0; bit < count; ++bit) {
            // Most bytes are none of the kinds.
            unsigned kinds = KindsOfBytes[static_cast<unsigned char>(bytes[start + bit])];
            present |= kinds;
            for (; kinds != 0; kinds &= kinds - 1)
                block[std::countr_zero(kinds)] |= uint64_t(1) << bit;
        }
        for (size_t kind = 0; kind < IndexedByteKinds; ++kind)
            words[kind] = block[kind];
    }
    return present;
}

const char* FindEscapedByte(const char* from, const char* end)
{
    for (; from < end; ++from) {
        if (*from == '|' || *from == '\n' || *from == '\r')
            return from;
    }
    return end;
}

const char* FindTildeOrBackquote(const char* from, const char* end)
{
    for (; from < end; ++from) {
        if (*from == '~' || *from == '`')
            return from;
    }
    return end;
}

constexpr TScanKernel Kernel { "scalar", BuildIndex, FindEscapedByte, FindTildeOrBackquote };

}

const TScanKernel& ScalarScanKernel()
{
    return Kernel;
}
