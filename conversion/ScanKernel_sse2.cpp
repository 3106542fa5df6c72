// The SSE2 kernel: sixteen bytes a comparison, four comparisons a block of
// the index. The 32-bit Windows program runs on processors before SSE2, so
// this file alone is built for SSE2 there, and only a processor that has it
// is given this kernel.

#include "conversion/ScanKernel.h"

#if defined(__x86_64__) || defined(__i386__)

#ifdef _WIN32
#include <windows.h>
#endif

#include <emmintrin.h>

#include <bit>
#include <cstring>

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

uint64_t Bits(__m128i first, __m128i second, __m128i third, __m128i fourth)
{
    return uint64_t(uint32_t(_mm_movemask_epi8(first))) | uint64_t(uint32_t(_mm_movemask_epi8(second))) << 16
        | uint64_t(uint32_t(_mm_movemask_epi8(third))) << 32 | uint64_t(uint32_t(_mm_movemask_epi8(fourth))) << 48;
}

__m128i Equal(__m128i bytes, TIndexedByte kind)
{
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(IndexedBytes[unsigned(kind)]));
}

struct TBlock {
    __m128i Lanes[4];

    uint64_t BitsOf(TIndexedByte kind) const
    {
        return Bits(Equal(Lanes[0], kind), Equal(Lanes[1], kind), Equal(Lanes[2], kind), Equal(Lanes[3], kind));
    }
    __m128i AnyOf(TIndexedByte kind) const
    {
        return _mm_or_si128(_mm_or_si128(Equal(Lanes[0], kind), Equal(Lanes[1], kind)),
            _mm_or_si128(Equal(Lanes[2], kind), Equal(Lanes[3], kind)));
    }
};

// Most blocks of a link list hold none of the bytes it has few of: one test
// for all four of them spares their masks.
void IndexBlock(const char* at, uint64_t* words)
{
    using enum TIndexedByte;
    const TBlock block { { Load(at), Load(at + Lane), Load(at + 2 * Lane), Load(at + 3 * Lane) } };
    words[unsigned(LineFeed)] = block.BitsOf(LineFeed);
    words[unsigned(Opening)] = block.BitsOf(Opening);
    words[unsigned(Closing)] = block.BitsOf(Closing);
    words[unsigned(Colon)] = block.BitsOf(Colon);
    __m128i rare = _mm_or_si128(_mm_or_si128(block.AnyOf(CarriageReturn), block.AnyOf(Pipe)),
        _mm_or_si128(block.AnyOf(Zero), block.AnyOf(EndOfFile)));
    if (_mm_movemask_epi8(rare) == 0) [[likely]] {
        words[unsigned(CarriageReturn)] = words[unsigned(Pipe)] = words[unsigned(Zero)] = words[unsigned(EndOfFile)]
            = 0;
        return;
    }
    words[unsigned(CarriageReturn)] = block.BitsOf(CarriageReturn);
    words[unsigned(Pipe)] = block.BitsOf(Pipe);
    words[unsigned(Zero)] = block.BitsOf(Zero);
    words[unsigned(EndOfFile)] = block.BitsOf(EndOfFile);
}

unsigned BuildIndex(const char* bytes, size_t size, uint64_t* words)
{
    uint64_t seen[IndexedByteKinds] = {};
    auto note = [&seen](const uint64_t* block) {
        for (size_t kind = 0; kind < IndexedByteKinds; ++kind)
            seen[kind] |= block[kind];
    };
    size_t start = 0;
    for (; size - start >= IndexBlockSize; start += IndexBlockSize, words += IndexedByteKinds) {
        IndexBlock(bytes + start, words);
        note(words);
    }
    if (start < size) {
        // The last part block is copied among bytes of no kind, so that no
        // byte past the range is read.
        char last[IndexBlockSize];
        std::memset(last, 'x', sizeof last);
        std::memcpy(last, bytes + start, size - start);
        IndexBlock(last, words);
        note(words);
    }
    unsigned present = 0;
    for (size_t kind = 0; kind < IndexedByteKinds; ++kind)
        present |= seen[kind] != 0 ? 1u << kind : 0;
    return present;
}

template <class TMatches>
const char* FindFirst(const char* from, const char* end, TMatches matches)
{
    for (; end - from >= static_cast<ptrdiff_t>(Lane); from += Lane) {
        if (unsigned mask = unsigned(_mm_movemask_epi8(matches(Load(from)))))
            return from + std::countr_zero(mask);
    }
    if (from >= end)
        return end;
    char last[Lane] = {};
    std::memcpy(last, from, end - from);
    unsigned mask = unsigned(_mm_movemask_epi8(matches(Load(last)))) & ((1u << (end - from)) - 1);
    return mask ? from + std::countr_zero(mask) : end;
}

const char* FindEscapedByte(const char* from, const char* end)
{
    return FindFirst(from, end, [](__m128i bytes) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('|')),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
    });
}

const char* FindTildeOrBackquote(const char* from, const char* end)
{
    return FindFirst(from, end, [](__m128i bytes) {
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('~')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('`')));
    });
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
