#pragma once

// The shape of a vector scan kernel, written once over the width of its
// lanes: the index of a block, the index of a range, and the first byte of a
// set in a range. Each target's file (ScanKernel_sse2.cpp,
// ScanKernel_avx2.cpp) describes its lanes in a small struct of its own and
// compiles this shape for them with its own instructions, including this
// header after it has set its target. Everything here is file-local to the
// file that includes it, so that no function compiled for one target is
// taken for another where the linker keeps one copy of each; and there are
// no lambdas, which GCC's target pragma does not reach.
//
// A struct of lanes gives:
//   TLane, and Lane, its bytes;
//   Load(at): Lane bytes from `at`, unaligned; Splat(byte);
//   Equal(lane, byte), Or(a, b), OrBytes(lane, byte), Min(a, b) bytewise
//   (unsigned), Xor(lane, byte);
//   Mask(lane): a bit for each byte of the lane whose top bit is set, the
//   first the lowest;
//   TNarrower, where a range shorter than a lane is looked at in two
//   narrower lanes, at each of its ends, before it is looked at byte by byte.

#include "conversion/scan/ScanKernel.h"
#include "conversion/scan/VectorKernelBytes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace VectorScanKernel {
namespace {

using namespace VectorKernelBytes;

// `lane` compared with each of `bytes`, or'ed.
template <class T, size_t Count, size_t At = 0>
[[gnu::always_inline]] inline typename T::TLane EqualToAny(typename T::TLane lane, const char (&bytes)[Count])
{
    if constexpr (At + 1 == Count)
        return T::Equal(lane, bytes[At]);
    else
        return T::Or(T::Equal(lane, bytes[At]), EqualToAny<T, Count, At + 1>(lane, bytes));
}

template <class T>
[[gnu::always_inline]] inline typename T::TLane LineBreaksIn(typename T::TLane lane)
{
    return T::Or(T::Equal(lane, LineFeed), T::Equal(lane, CarriageReturn));
}

template <class T>
[[gnu::always_inline]] inline typename T::TLane MarkupIn(typename T::TLane lane)
{
    return T::Or(T::Equal(T::OrBytes(lane, MarkupBits), MarkupOred), T::Equal(lane, Colon));
}

// What the blocks indexed so far held: the words or'ed, kept apart from the
// stores, which a load of them would wait for; and the smallest of each
// byte and that byte with the bits of Ctrl-Z flipped, which is zero where a
// zero byte or a Ctrl-Z was. Which of the two, few buffers need to know.
template <class T>
struct TSeen {
    uint64_t Words[WordClasses] = {};
    typename T::TLane Smallest;

    // Written out, as an implicit one would not be built for the target.
    TSeen()
        : Smallest(T::Splat(char(0xFF)))
    {
    }

    [[gnu::always_inline]] void Add(typename T::TLane bytes)
    {
        Smallest = T::Min(Smallest, T::Min(bytes, T::Xor(bytes, EndOfFileByte)));
    }

    unsigned Classes(const char* bytes, size_t size) const
    {
        unsigned present = 0;
        for (size_t byteClass = 0; byteClass < WordClasses; ++byteClass)
            present |= Words[byteClass] != 0 ? 1u << byteClass : 0;
        if (T::Mask(T::Equal(Smallest, 0)) != 0) [[unlikely]] {
            if (std::memchr(bytes, 0, size))
                present |= 1u << unsigned(TByteClass::Zero);
            if (std::memchr(bytes, EndOfFileByte, size))
                present |= 1u << unsigned(TByteClass::EndOfFile);
        }
        return present;
    }
};

// The lane of the block at `offset`: its bits put in place in the words.
template <class T>
[[gnu::always_inline]] inline void IndexLane(
    const char* at, size_t offset, TSeen<T>& seen, uint64_t& lineBreaks, uint64_t& markup)
{
    const typename T::TLane bytes = T::Load(at + offset);
    seen.Add(bytes);
    lineBreaks |= uint64_t(T::Mask(LineBreaksIn<T>(bytes))) << offset;
    markup |= uint64_t(T::Mask(MarkupIn<T>(bytes))) << offset;
}

template <class T, size_t... Lanes>
[[gnu::always_inline]] inline void IndexBlock(
    const char* at, uint64_t* words, TSeen<T>& seen, std::index_sequence<Lanes...>)
{
    uint64_t lineBreaks = 0, markup = 0;
    (IndexLane<T>(at, Lanes * T::Lane, seen, lineBreaks, markup), ...);
    words[unsigned(TByteClass::LineBreak)] = lineBreaks;
    words[unsigned(TByteClass::Markup)] = markup;
    seen.Words[unsigned(TByteClass::LineBreak)] |= lineBreaks;
    seen.Words[unsigned(TByteClass::Markup)] |= markup;
}

template <class T>
[[gnu::always_inline]] inline void IndexBlock(const char* at, uint64_t* words, TSeen<T>& seen)
{
    static_assert(IndexBlockSize % T::Lane == 0, "a block is whole lanes");
    IndexBlock<T>(at, words, seen, std::make_index_sequence<IndexBlockSize / T::Lane>());
}

// TScanKernel::BuildIndex.
template <class T>
unsigned BuildIndex(const char* bytes, size_t size, uint64_t* words)
{
    TSeen<T> seen;
    size_t start = 0;
    for (; size - start >= IndexBlockSize; start += IndexBlockSize, words += WordClasses)
        IndexBlock<T>(bytes + start, words, seen);
    // The last part block is copied among bytes of no class, so that no
    // byte past the range is read.
    if (start < size) {
        char last[IndexBlockSize];
        std::memset(last, 'x', sizeof last);
        std::memcpy(last, bytes + start, size - start);
        IndexBlock<T>(last, words, seen);
    }
    return seen.Classes(bytes, size);
}

// The bytes a search looks for, in a lane of any width and one by one.
// None is a zero byte, so a lane loaded short, its upper bytes zero, finds
// only what its bytes hold.
struct TEscapedBytes {
    template <class T>
    static typename T::TLane In(typename T::TLane bytes)
    {
        return EqualToAny<T>(bytes, EscapedInLanes);
    }
    static bool Is(char byte) { return IsEscapedByte(byte); }
};
static_assert(!IsEscapedByte('\0'));

struct TEscapeBytes {
    template <class T>
    static typename T::TLane In(typename T::TLane bytes)
    {
        return EqualToAny<T>(bytes, EscapesInLanes);
    }
    static bool Is(char byte) { return IsEscapeByte(byte); }
};
static_assert(!IsEscapeByte('\0'));

// The first match in [from, end) of a range shorter than T's lanes: the
// values searched are mostly short.
template <class T, class TBytes>
const char* FindInShortRange(const char* from, const char* end)
{
    if constexpr (requires { typename T::TNarrower; }) {
        using TNarrow = typename T::TNarrower;
        const size_t size = static_cast<size_t>(end - from);
        if (size < TNarrow::Lane)
            return FindInShortRange<TNarrow, TBytes>(from, end);
        // Two narrow lanes that overlap, one at each end.
        if (uint32_t mask = TNarrow::Mask(TBytes::template In<TNarrow>(TNarrow::Load(from))))
            return from + std::countr_zero(mask);
        const char* last = end - TNarrow::Lane;
        if (uint32_t mask = TNarrow::Mask(TBytes::template In<TNarrow>(TNarrow::Load(last))))
            return last + std::countr_zero(mask);
        return end;
    } else {
        while (from < end && !TBytes::Is(*from))
            ++from;
        return from;
    }
}

// TScanKernel::FindEscapedByte and FindTildeOrBackquote: the first match in
// [from, end). The last lane ends at `end`, over bytes already looked at.
template <class T, class TBytes>
const char* FindFirst(const char* from, const char* end)
{
    constexpr size_t Lane = T::Lane;
    if (static_cast<size_t>(end - from) < Lane)
        return FindInShortRange<T, TBytes>(from, end);
    // Two lanes a test while more than two are left.
    for (; end - from > static_cast<ptrdiff_t>(2 * Lane); from += 2 * Lane) {
        const typename T::TLane first = TBytes::template In<T>(T::Load(from)),
                                second = TBytes::template In<T>(T::Load(from + Lane));
        if (T::Mask(T::Or(first, second)) != 0) {
            if (uint32_t mask = T::Mask(first))
                return from + std::countr_zero(mask);
            return from + Lane + std::countr_zero(T::Mask(second));
        }
    }
    for (; end - from > static_cast<ptrdiff_t>(Lane); from += Lane) {
        if (uint32_t mask = T::Mask(TBytes::template In<T>(T::Load(from))))
            return from + std::countr_zero(mask);
    }
    const char* last = end - Lane;
    uint32_t mask = T::Mask(TBytes::template In<T>(T::Load(last)));
    return mask != 0 ? last + std::countr_zero(mask) : end;
}

}

}
