// The SSE2 kernel: sixteen bytes a comparison, four comparisons a block of
// the index. The 32-bit Windows program runs on processors before SSE2, so
// this file alone is built for SSE2 there, and only a processor that has it
// is given this kernel.

#include "conversion/ScanKernel.h"
#include "conversion/VectorKernelBytes.h"

#if defined(__x86_64__) || defined(__i386__)

#ifdef _WIN32
#include <windows.h>
#endif

#include <emmintrin.h>

#include <bit>
#include <cstring>
#include <string_view>

namespace {

bool ProcessorHasSse2()
{
#if defined(__x86_64__) || defined(__SSE2__)
    return true;
#elif defined(_WIN32)
    // Also tells whether the system saves the SSE registers on a switch.
    return IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE);
#else
    return __builtin_cpu_supports("sse2");
#endif
}

}

#if defined(__i386__) && !defined(__SSE2__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace {

constexpr size_t Lane = 16;

__m128i Load(const char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__m128i Equal(__m128i lane, char byte)
{
    return _mm_cmpeq_epi8(lane, _mm_set1_epi8(byte));
}

// The masks of four lanes as one word, the first the lowest.
uint64_t Word(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth)
{
    return uint64_t(first) | uint64_t(second) << 16 | uint64_t(third) << 32 | uint64_t(fourth) << 48;
}

using namespace VectorKernelBytes;

__m128i Markup(__m128i lane)
{
    return _mm_or_si128(Equal(_mm_or_si128(lane, _mm_set1_epi8(MarkupBits)), MarkupOred), Equal(lane, Colon));
}

__m128i LineBreak(__m128i lane)
{
    return _mm_or_si128(Equal(lane, LineFeed), Equal(lane, CarriageReturn));
}

// What the blocks indexed so far held: the words or'ed, kept apart from the
// stores, which a load of them would wait for; and the smallest of each
// byte and that byte with the bits of Ctrl-Z flipped, which is zero where a
// zero byte or a Ctrl-Z was. Which of the two, few buffers need to know.
struct TSeen {
    uint64_t Words[WordClasses] = {};
    __m128i Smallest;

    // Written out, as an implicit one would not be built for SSE2 where
    // only this file is.
    TSeen()
        : Smallest(_mm_set1_epi8(char(0xFF)))
    {
    }

    void Add(__m128i bytes)
    {
        const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(EndOfFileByte));
        Smallest = _mm_min_epu8(Smallest, _mm_min_epu8(bytes, flipped));
    }

    unsigned Classes(const char* bytes, size_t size) const
    {
        unsigned present = 0;
        for (size_t byteClass = 0; byteClass < WordClasses; ++byteClass)
            present |= Words[byteClass] != 0 ? 1u << byteClass : 0;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(Smallest, _mm_setzero_si128())) != 0) [[unlikely]] {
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
    const __m128i bytes = Load(at);
    seen.Add(bytes);
    return { uint32_t(_mm_movemask_epi8(LineBreak(bytes))), uint32_t(_mm_movemask_epi8(Markup(bytes))) };
}

[[gnu::always_inline]] inline void IndexBlock(const char* at, uint64_t* words, TSeen& seen)
{
    const TLaneBits first = IndexLane(at, seen), second = IndexLane(at + Lane, seen),
                    third = IndexLane(at + 2 * Lane, seen), fourth = IndexLane(at + 3 * Lane, seen);
    const uint64_t lineBreaks = Word(first.LineBreaks, second.LineBreaks, third.LineBreaks, fourth.LineBreaks);
    const uint64_t markup = Word(first.Markup, second.Markup, third.Markup, fourth.Markup);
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

// The bytes a search looks for, in a lane and one by one: plain functions,
// as lambdas would not be built for SSE2 where only this file is.
struct TEscapedBytes {
    static __m128i In(__m128i bytes)
    {
        return _mm_or_si128(_mm_or_si128(Equal(bytes, Pipe), Equal(bytes, LineFeed)), Equal(bytes, CarriageReturn));
    }
    static bool Is(char byte) { return IsEscapedByte(byte); }
};

struct TTildesAndBackquotes {
    static __m128i In(__m128i bytes) { return _mm_or_si128(Equal(bytes, Tilde), Equal(bytes, Backquote)); }
    static bool Is(char byte) { return IsEscapeByte(byte); }
};

// The first match in [from, end): the values searched are mostly short, so
// the last lane ends at `end`, over bytes already looked at, and a range
// shorter than a lane is looked at in two overlapping halves or byte by byte.
template <class TBytes>
const char* FindFirst(const char* from, const char* end)
{
    const size_t size = static_cast<size_t>(end - from);
    if (size >= Lane) {
        // Two lanes a test while more than two are left.
        for (; end - from > static_cast<ptrdiff_t>(2 * Lane); from += 2 * Lane) {
            const __m128i first = TBytes::In(Load(from)), second = TBytes::In(Load(from + Lane));
            if (_mm_movemask_epi8(_mm_or_si128(first, second)) != 0) {
                if (unsigned mask = unsigned(_mm_movemask_epi8(first)))
                    return from + std::countr_zero(mask);
                return from + Lane + std::countr_zero(unsigned(_mm_movemask_epi8(second)));
            }
        }
        for (; end - from > static_cast<ptrdiff_t>(Lane); from += Lane) {
            if (unsigned mask = unsigned(_mm_movemask_epi8(TBytes::In(Load(from)))))
                return from + std::countr_zero(mask);
        }
        const char* last = end - Lane;
        unsigned mask = unsigned(_mm_movemask_epi8(TBytes::In(Load(last))));
        return mask != 0 ? last + std::countr_zero(mask) : end;
    }
    constexpr size_t Half = Lane / 2;
    if (size >= Half) {
        const __m128i halves = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - Half)));
        unsigned mask = unsigned(_mm_movemask_epi8(TBytes::In(halves)));
        if (mask == 0)
            return end;
        unsigned bit = unsigned(std::countr_zero(mask));
        return bit < Half ? from + bit : end - Lane + bit;
    }
    while (from < end && !TBytes::Is(*from))
        ++from;
    return from;
}

const char* FindEscapedByte(const char* from, const char* end)
{
    return FindFirst<TEscapedBytes>(from, end);
}

const char* FindTildeOrBackquote(const char* from, const char* end)
{
    return FindFirst<TTildesAndBackquotes>(from, end);
}

constexpr TScanKernel Kernel { "SSE2", BuildIndex, FindEscapedByte, FindTildeOrBackquote };

}

#if defined(__i386__) && !defined(__SSE2__)
#pragma GCC pop_options
#endif

const TScanKernel* ProbeSse2ScanKernel()
{
    return ProcessorHasSse2() ? &Kernel : nullptr;
}

#else

const TScanKernel* ProbeSse2ScanKernel()
{
    return nullptr;
}

#endif
