#pragma once

// Where the bytes of each TByteClass lie in a range of bytes: one bit per
// byte and class, built in one pass by the active scan kernel, and for the
// rare classes only whether the range holds any. A reader asks it for the
// next byte of some classes instead of looking at bytes; it holds no rule of
// what the bytes mean. Valid while the bytes it was built over are
// unchanged.

#include "conversion/scan/ScanKernel.h"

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

// The classes that have words in the index.
constexpr TByteClasses WordClassSet = (1u << WordClasses) - 1;

class TStructuralIndex {
public:
    // Builds the index of [bytes, bytes + size), room made as needed.
    void Build(const char* bytes, size_t size);

    // The bytes of the classes in [from, end) one after the other, both in
    // the range built over: a reader that looks at several bytes of a stretch
    // walks the index once instead of searching it from each.
    template <TByteClasses Classes>
    class TWalk {
        static_assert((Classes & ~WordClassSet) == 0, "only the classes with words can be walked");

    public:
        // Walks nothing, until assigned a walk.
        TWalk() = default;
        TWalk(const TStructuralIndex& index, const char* from, const char* end)
            : End_(end)
        {
            if (from >= end)
                return;
            Bytes_ = index.Bytes_;
            size_t at = static_cast<size_t>(from - Bytes_);
            Block_ = at - at % IndexBlockSize;
            EndOffset_ = static_cast<size_t>(end - Bytes_);
            Words_ = index.Words_.get() + Block_ / IndexBlockSize * WordClasses;
            Bits_ = BitsOf<Classes>(Words_) & (~uint64_t(0) << (at % IndexBlockSize));
        }

        // The next byte of the classes, or the end once none is left before it.
        const char* Next()
        {
            while (Bits_ == 0) {
                if (EndOffset_ - Block_ <= IndexBlockSize)
                    return End_;
                Block_ += IndexBlockSize;
                Words_ += WordClasses;
                Bits_ = BitsOf<Classes>(Words_);
            }
            size_t found = Block_ + static_cast<size_t>(std::countr_zero(Bits_));
            Bits_ &= Bits_ - 1;
            return found < EndOffset_ ? Bytes_ + found : End_;
        }

    private:
        const char* Bytes_ = nullptr; // those the index was built over
        const char* End_ = nullptr;
        size_t EndOffset_ = 0; // of End_ in Bytes_
        size_t Block_ = 0; // the offset of the block Bits_ is of
        const uint64_t* Words_ = nullptr;
        uint64_t Bits_ = 0; // the bytes of the block not yet walked
    };

    // The first byte of the classes in [from, end), or end; both lie in the
    // range built over.
    template <TByteClasses Classes>
    const char* Next(const char* from, const char* end) const
    {
        return TWalk<Classes>(*this, from, end).Next();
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
        TWalk<Classes> walk(*this, from, end);
        for (from = walk.Next(); from != end && !test(*from); from = walk.Next()) {
        }
        return from;
    }
    // The first `byte` of its class in [from, end), or end.
    template <TByteClass Class>
    const char* NextByte(const char* from, const char* end, char byte) const
    {
        return NextWhere<Only(Class)>(from, end, [byte](char at) { return at == byte; });
    }
    // Whether any byte of the class lies anywhere in the range built over:
    // of every class, those without words too.
    bool Contains(TByteClass byteClass) const { return (Present_ >> unsigned(byteClass)) & 1; }

private:
    // The words of the classes of a block, or'ed: unrolled when compiled,
    // as a walk asks it of every block it passes.
    template <TByteClasses Classes, size_t Class = 0>
    static uint64_t BitsOf(const uint64_t* words)
    {
        if constexpr (Class == WordClasses) {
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
