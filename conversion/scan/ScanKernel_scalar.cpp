// The portable kernel: a byte at a time, on any processor. Slower than a
// vector kernel, and the one the others are held to.

#include "conversion/scan/ScanKernel.h"

#include <array>
#include <bit>

namespace {

// The class of each byte value, one bit per TByteClass.
constexpr std::array<uint8_t, 256> ClassesOfBytes = [] {
    std::array<uint8_t, 256> classes {};
    for (size_t byteClass = 0; byteClass < ByteClasses; ++byteClass) {
        for (char byte : BytesOfClass[byteClass])
            classes[static_cast<unsigned char>(byte)] |= uint8_t(1u << byteClass);
    }
    return classes;
}();

unsigned BuildIndex(const char* bytes, size_t size, uint64_t* words)
{
    unsigned present = 0;
    for (size_t start = 0; start < size; start += IndexBlockSize, words += WordClasses) {
        uint64_t block[ByteClasses] = {};
        size_t count = size - start < IndexBlockSize ? size - start : IndexBlockSize;
        for (size_t bit = 0; bit < count; ++bit) {
            // Most bytes are of no class.
            unsigned classes = ClassesOfBytes[static_cast<unsigned char>(bytes[start + bit])];
            present |= classes;
            for (; classes != 0; classes &= classes - 1)
                block[std::countr_zero(classes)] |= uint64_t(1) << bit;
        }
        for (size_t byteClass = 0; byteClass < WordClasses; ++byteClass)
            words[byteClass] = block[byteClass];
    }
    return present;
}

const char* FindEscapedByte(const char* from, const char* end)
{
    for (; from < end; ++from) {
        if (IsEscapedByte(*from))
            return from;
    }
    return end;
}

const char* FindTildeOrBackquote(const char* from, const char* end)
{
    for (; from < end; ++from) {
        if (IsEscapeByte(*from))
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
