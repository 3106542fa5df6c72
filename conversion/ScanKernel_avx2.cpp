// The AVX2 kernel: thirty-two bytes a comparison, two comparisons a block of
// the index, and three-operand instructions that need no copies of the
// lanes they compare. Built for AVX2 in this file alone, and given only to a
// processor and a system that have it.

#include "conversion/ScanKernel.h"
#include "conversion/VectorKernelBytes.h"

#if defined(__x86_64__) || defined(__i386__)

#include <bit>
#include <cstring>
#include <string_view>

namespace {

bool ProcessorHasAvx2()
{
    // Asked while statics are made, perhaps before the runtime has asked the
    // processor itself. The answer also tells whether the system saves the
    // wide registers on a switch.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

constexpr size_t Lane = 32;
constexpr size_t NarrowLane = 16;

__m256i Load(const char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__m256i Equal(__m256i lane, char byte)
{
    return _mm256_cmpeq_epi8(lane, _mm256_set1_epi8(byte));
}

uint32_t Mask(__m256i lane)
{
    return uint32_t(_mm256_movemask_epi8(lane));
}

using namespace VectorKernelBytes;
static_assert(IndexBlockSize == 2 * Lane);

// What the blocks indexed so far held: the words or'ed, kept apart from the
// stores, which a load of them would wait for; and the smallest of each
// byte and that byte with the bits of Ctrl-Z flipped, which is zero where a
// zero byte or a Ctrl-Z was. Which of the two, few buffers need to know.
struct TSeen {
    uint64_t Words[WordClasses] = {};
    __m256i Smallest;

    // Written out, as an implicit one would not be built for AVX2.
    TSeen()
        : Smallest(_mm256_set1_epi8(char(0xFF)))
    {
    }

    void Add(__m256i bytes)
    {
        const __m256i flipped = _mm256_xor_si256(bytes, _mm256_set1_epi8(EndOfFileByte));
        Smallest = _mm256_min_epu8(Smallest, _mm256_min_epu8(bytes, flipped));
    }

    unsigned Classes(const char* bytes, size_t size) const
    {
        unsigned present = 0;
        for (size_t byteClass = 0; byteClass < WordClasses; ++byteClass)
            present |= Words[byteClass] != 0 ? 1u << byteClass : 0;
        if (Mask(_mm256_cmpeq_epi8(Smallest, _mm256_setzero_si256())) != 0) [[unlikely]] {
            if (std::memchr(bytes, 0, size))
                present |= 1u << unsigned(TByteClass::Zero);
            if (std::memchr(bytes, EndOfFileByte, size))
                present |= 1u << unsigned(TByteClass::EndOfFile);
        }
        return present;
    }
};

struct TLaneBits {
    uint32_t LineBreaks;
    uint32_t Markup;
};

[[gnu::always_inline]] inline TLaneBits IndexLane(const char* at, TSeen& seen)
{
    const __m256i bytes = Load(at);
    seen.Add(bytes);
    const __m256i lineBreaks = _mm256_or_si256(Equal(bytes, LineFeed), Equal(bytes, CarriageReturn));
    const __m256i markup
        = _mm256_or_si256(Equal(_mm256_or_si256(bytes, _mm256_set1_epi8(MarkupBits)), MarkupOred), Equal(bytes, Colon));
    return { Mask(lineBreaks), Mask(markup) };
}

[[gnu::always_inline]] inline void IndexBlock(const char* at, uint64_t* words, TSeen& seen)
{
    const TLaneBits low = IndexLane(at, seen), high = IndexLane(at + Lane, seen);
    const uint64_t lineBreaks = uint64_t(low.LineBreaks) | uint64_t(high.LineBreaks) << 32;
    const uint64_t markup = uint64_t(low.Markup) | uint64_t(high.Markup) << 32;
    words[unsigned(TByteClass::LineBreak)] = lineBreaks;
    words[unsigned(TByteClass::Markup)] = markup;
    seen.Words[unsigned(TByteClass::LineBreak)] |= lineBreaks;
    seen.Words[unsigned(TByteClass::Markup)] |= markup;
}

unsigned BuildIndex(const char* bytes, size_t size, uint64_t* words)
{
    TSeen seen;
    size_t start = 0;
    for (; size - start >= IndexBlockSize; start += IndexBlockSize, words += WordClasses)
        IndexBlock(bytes + start, words, seen);
    // The last part block is copied among bytes of no class, so that no
    // byte past the range is read.
    if (start < size) {
        char last[IndexBlockSize];
        std::memset(last, 'x', sizeof last);
        std::memcpy(last, bytes + start, size - start);
        IndexBlock(last, words, seen);
    }
    return seen.Classes(bytes, size);
}

__m128i NarrowEqual(__m128i lane, char byte)
{
    return _mm_cmpeq_epi8(lane, _mm_set1_epi8(byte));
}

// The bytes a search looks for, in a lane, in a narrow lane and one by one;
// plain functions, as lambdas would not be built for AVX2.
struct TEscapedBytes {
    static __m256i In(__m256i bytes)
    {
        return _mm256_or_si256(_mm256_or_si256(Equal(bytes, Pipe), Equal(bytes, LineFeed)), Equal(bytes, CarriageReturn));
    }
    static __m128i InNarrow(__m128i bytes)
    {
        return _mm_or_si128(_mm_or_si128(NarrowEqual(bytes, Pipe), NarrowEqual(bytes, LineFeed)), NarrowEqual(bytes, CarriageReturn));
    }
    static bool Is(char byte) { return IsEscapedByte(byte); }
};

struct TTildesAndBackquotes {
    static __m256i In(__m256i bytes) { return _mm256_or_si256(Equal(bytes, Tilde), Equal(bytes, Backquote)); }
    static __m128i InNarrow(__m128i bytes) { return _mm_or_si128(NarrowEqual(bytes, Tilde), NarrowEqual(bytes, Backquote)); }
    static bool Is(char byte) { return IsEscapeByte(byte); }
};

// The first match in [from, end). The values searched are mostly short: the
// last lane ends at `end`, over bytes already looked at, and a range shorter
// than a lane is looked at in two narrow lanes or two halves of one that
// overlap, or byte by byte.
template <class TBytes>
const char* FindFirst(const char* from, const char* end)
{
    const size_t size = static_cast<size_t>(end - from);
    if (size >= Lane) {
        for (; end - from > static_cast<ptrdiff_t>(Lane); from += Lane) {
            if (uint32_t mask = Mask(TBytes::In(Load(from))))
                return from + std::countr_zero(mask);
        }
        const char* last = end - Lane;
        uint32_t mask = Mask(TBytes::In(Load(last)));
        return mask != 0 ? last + std::countr_zero(mask) : end;
    }
    __m128i first, second;
    size_t secondAt;
    if (size >= NarrowLane) {
        first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - NarrowLane));
        secondAt = size - NarrowLane;
    } else if (size >= NarrowLane / 2) {
        first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
        second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - NarrowLane / 2));
        secondAt = size - NarrowLane / 2;
    } else {
        while (from < end && !TBytes::Is(*from))
            ++from;
        return from;
    }
    // A half's upper eight bytes are zero, which no search looks for.
    if (unsigned mask = unsigned(_mm_movemask_epi8(TBytes::InNarrow(first))))
        return from + std::countr_zero(mask);
    if (unsigned mask = unsigned(_mm_movemask_epi8(TBytes::InNarrow(second))))
        return from + secondAt + std::countr_zero(mask);
    return end;
}

const char* FindEscapedByte(const char* from, const char* end)
{
    return FindFirst<TEscapedBytes>(from, end);
}

const char* FindTildeOrBackquote(const char* from, const char* end)
{
    return FindFirst<TTildesAndBackquotes>(from, end);
}

constexpr TScanKernel Kernel { "AVX2", BuildIndex, FindEscapedByte, FindTildeOrBackquote };

}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const TScanKernel* ProbeAvx2ScanKernel()
{
    return ProcessorHasAvx2() ? &Kernel : nullptr;
}

#else

const TScanKernel* ProbeAvx2ScanKernel()
{
    return nullptr;
}

#endif
