#pragma once

// Where the bytes of each TByteClass lie in a range of bytes: one bit per
// byte and class, built in one pass by the active scan kernel. A reader asks it for
// the next byte of some classes instead of looking at bytes; it holds no rule
// of what the bytes mean. Valid while the bytes it was built over are
// unchanged.

#include "conversion/ScanKernel.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

// Classes asked for together, as a set of TByteClass.
using TByteClasses = unsigned;
constexpr TByteClasses operator|(TByteClass a, TByteClass b)
{
    return (1u << unsigned(a)) | (1u << unsigned(b));
}
constexpr TByteClasses operator|(TByteClasses a, TByteClass b)
{
    return a | (1u << unsigned(b));
}
constexpr TByteClasses Only(TByteClass byteClass)
{
    return 1u << unsigned(byteClass);
}

class TStructuralIndex {
public:
    // Builds the index of [bytes, bytes + size), room made as needed.
    void Build(const char* bytes, size_t size);

    // The first byte of the classes in [from, end), or end; both lie in the
    // range built over.
    template <TByteClasses Classes>
    const char* Next(const char* from, const char* end) const
    {
        if (from >= end)
            return end;
        size_t at = static_cast<size_t>(from - Bytes_);
        size_t block = at / IndexBlockSize;
        uint64_t bits = BitsOf<Classes>(Words_.get() + block * ByteClasses) & (~uint64_t(0) << (at % IndexBlockSize));
        const char* blockStart = Bytes_ + block * IndexBlockSize;
        while (bits == 0) {
            blockStart += IndexBlockSize;
            if (blockStart >= end)
                return end;
            bits = BitsOf<Classes>(Words_.get() + ++block * ByteClasses);
        }
        const char* found = blockStart + std::countr_zero(bits);
        return found < end ? found : end;
    }
    template <TByteClasses Classes>
    bool Holds(const char* from, const char* end) const
    {
        return Next<Classes>(from, end) != end;
    }
    // The first byte of the classes in [from, end) that passes `test`, or end.
    template <TByteClasses Classes, class TTest>
    const char* NextWhere(const char* from, const char* end, TTest test) const
    {
        for (from = Next<Classes>(from, end); from != end && !test(*from); from = Next<Classes>(from + 1, end)) {
        }
        return from;
    }
    // The first `byte` of its class in [from, end), or end.
    template <TByteClass Class>
    const char* NextByte(const char* from, const char* end, char byte) const
    {
        return NextWhere<Only(Class)>(from, end, [byte](char at) { return at == byte; });
    }
    // Whether any byte of the class lies anywhere in the range built over.
    bool Contains(TByteClass byteClass) const { return (Present_ >> unsigned(byteClass)) & 1; }

private:
    // The words of the classes of a block, or'ed: unrolled when compiled,
    // as a search asks it of every block it passes.
    template <TByteClasses Classes, size_t Class = 0>
    static uint64_t BitsOf(const uint64_t* words)
    {
        if constexpr (Class == ByteClasses) {
            return 0;
        } else if constexpr ((Classes >> Class) & 1) {
            return words[Class] | BitsOf<Classes, Class + 1>(words);
        } else {
            return BitsOf<Classes, Class + 1>(words);
        }
    }

    const char* Bytes_ = nullptr;
    std::unique_ptr<uint64_t[]> Words_;
    size_t Blocks_ = 0; // room for this many
    TByteClasses Present_ = 0;
};
