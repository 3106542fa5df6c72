#pragma once

// Where the bytes of TIndexedByte lie in a range of bytes: one bit per byte
// and kind, built in one pass by the active scan kernel. A reader asks it for
// the next byte of some kinds instead of looking at bytes; it holds no rule
// of what the bytes mean. Valid while the bytes it was built over are
// unchanged.

#include "conversion/ScanKernel.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

// Kinds asked for together, as a set of TIndexedByte.
using TIndexedBytes = unsigned;
constexpr TIndexedBytes operator|(TIndexedByte a, TIndexedByte b)
{
    return (1u << unsigned(a)) | (1u << unsigned(b));
}
constexpr TIndexedBytes operator|(TIndexedBytes a, TIndexedByte b)
{
    return a | (1u << unsigned(b));
}
constexpr TIndexedBytes Only(TIndexedByte kind)
{
    return 1u << unsigned(kind);
}

class TStructuralIndex {
public:
    // Builds the index of [bytes, bytes + size), room made as needed.
    void Build(const char* bytes, size_t size);

    // The first byte of the kinds in [from, end), or end; both lie in the
    // range built over.
    template <TIndexedBytes Kinds>
    const char* Next(const char* from, const char* end) const
    {
        if (from >= end)
            return end;
        size_t at = static_cast<size_t>(from - Bytes_);
        size_t block = at / IndexBlockSize;
        uint64_t bits = BitsOf<Kinds>(Words_.get() + block * IndexedByteKinds) & (~uint64_t(0) << (at % IndexBlockSize));
        const char* blockStart = Bytes_ + block * IndexBlockSize;
        while (bits == 0) {
            blockStart += IndexBlockSize;
            if (blockStart >= end)
                return end;
            bits = BitsOf<Kinds>(Words_.get() + ++block * IndexedByteKinds);
        }
        const char* found = blockStart + std::countr_zero(bits);
        return found < end ? found : end;
    }
    template <TIndexedBytes Kinds>
    bool Holds(const char* from, const char* end) const
    {
        return Next<Kinds>(from, end) != end;
    }
    // Whether any byte of the kind lies anywhere in the range built over.
    bool Contains(TIndexedByte kind) const { return (Present_ >> unsigned(kind)) & 1; }

private:
    // The words of the kinds of a block, or'ed: unrolled when compiled, as
    // a search asks it of every block it passes.
    template <TIndexedBytes Kinds, size_t Kind = 0>
    static uint64_t BitsOf(const uint64_t* words)
    {
        if constexpr (Kind == IndexedByteKinds) {
            return 0;
        } else if constexpr ((Kinds >> Kind) & 1) {
            return words[Kind] | BitsOf<Kinds, Kind + 1>(words);
        } else {
            return BitsOf<Kinds, Kind + 1>(words);
        }
    }

    const char* Bytes_ = nullptr;
    std::unique_ptr<uint64_t[]> Words_;
    size_t Blocks_ = 0; // room for this many
    TIndexedBytes Present_ = 0;
};
