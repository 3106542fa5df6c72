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

uint64_t Bits(__m128i first, __m128i second, __m128i third, __m128i fourth)
{
    return uint64_t(uint32_t(_mm_movemask_epi8(first))) | uint64_t(uint32_t(_mm_movemask_epi8(second))) << 16
        | uint64_t(uint32_t(_mm_movemask_epi8(third))) << 32 | uint64_t(uint32_t(_mm_movemask_epi8(fourth))) << 48;
}

// A lane's bytes that are one of the bytes of `byteClass`.
__m128i InClass(__m128i lane, TByteClass byteClass)
{
    std::string_view bytes = BytesOfClass[unsigned(byteClass)];
    __m128i found = _mm_cmpeq_epi8(lane, _mm_set1_epi8(bytes[0]));
    for (size_t more = 1; more < bytes.size(); ++more)
        found = _mm_or_si128(found, _mm_cmpeq_epi8(lane, _mm_set1_epi8(bytes[more])));
    return found;
}

struct TBlock {
    __m128i Lanes[4];

    uint64_t BitsOf(TByteClass byteClass) const
    {
        return Bits(InClass(Lanes[0], byteClass), InClass(Lanes[1], byteClass), InClass(Lanes[2], byteClass),
            InClass(Lanes[3], byteClass));
    }
    __m128i AnyOf(TByteClass byteClass) const
    {
        return _mm_or_si128(_mm_or_si128(InClass(Lanes[0], byteClass), InClass(Lanes[1], byteClass)),
            _mm_or_si128(InClass(Lanes[2], byteClass), InClass(Lanes[3], byteClass)));
    }
};

// The words of every block or'ed so far, which tell the classes found; kept
// apart from the stores, which a load of them would wait for. The zero byte
// and Ctrl-Z are only gathered in a lane: few inputs hold them, and those get
// their masks in a second pass.
struct TSeen {
    uint64_t Words[ByteClasses] = {};
    // Set by BuildIndex: a member's initializer would make an implicit
    // constructor, which the 32-bit build compiles without SSE2.
    __m128i Rare;

    [[gnu::always_inline]] void Put(uint64_t* words, TByteClass byteClass, uint64_t bits)
    {
        words[unsigned(byteClass)] = bits;
        Words[unsigned(byteClass)] |= bits;
    }
};

[[gnu::always_inline]] inline void IndexBlock(const char* at, uint64_t* words, TSeen& seen)
{
    using enum TByteClass;
    const TBlock block { { Load(at), Load(at + Lane), Load(at + 2 * Lane), Load(at + 3 * Lane) } };
    seen.Put(words, LineBreak, block.BitsOf(LineBreak));
    seen.Put(words, Opening, block.BitsOf(Opening));
    seen.Put(words, Closing, block.BitsOf(Closing));
    seen.Put(words, Colon, block.BitsOf(Colon));
    seen.Put(words, Pipe, block.BitsOf(Pipe));
    seen.Rare = _mm_or_si128(seen.Rare, _mm_or_si128(block.AnyOf(Zero), block.AnyOf(EndOfFile)));
    words[unsigned(Zero)] = words[unsigned(EndOfFile)] = 0;
}

void IndexRareBlock(const char* at, uint64_t* words, TSeen& seen)
{
    using enum TByteClass;
    const TBlock block { { Load(at), Load(at + Lane), Load(at + 2 * Lane), Load(at + 3 * Lane) } };
    seen.Put(words, Zero, block.BitsOf(Zero));
    seen.Put(words, EndOfFile, block.BitsOf(EndOfFile));
}

// Each block of the range, the last part block copied among bytes of no
// class, so that no byte past the range is read.
template <class TIndexBlock>
void ForEachBlock(const char* bytes, size_t size, uint64_t* words, TIndexBlock indexBlock)
{
    size_t start = 0;
    for (; size - start >= IndexBlockSize; start += IndexBlockSize, words += ByteClasses)
        indexBlock(bytes + start, words);
    if (start < size) {
        char last[IndexBlockSize];
        std::memset(last, 'x', sizeof last);
        std::memcpy(last, bytes + start, size - start);
        indexBlock(last, words);
    }
}

unsigned BuildIndex(const char* bytes, size_t size, uint64_t* words)
{
    TSeen seen;
    seen.Rare = _mm_setzero_si128();
    ForEachBlock(bytes, size, words, [&seen](const char* at, uint64_t* block) { IndexBlock(at, block, seen); });
    if (_mm_movemask_epi8(seen.Rare) != 0) [[unlikely]]
        ForEachBlock(bytes, size, words, [&seen](const char* at, uint64_t* block) { IndexRareBlock(at, block, seen); });
    unsigned present = 0;
    for (size_t byteClass = 0; byteClass < ByteClasses; ++byteClass)
        present |= seen.Words[byteClass] != 0 ? 1u << byteClass : 0;
    return present;
}

// The values searched are mostly short: the bytes after the last whole lane
// are looked at one by one, which costs less than copying them to a lane.
template <class TMatches, class TIsMatch>
const char* FindFirst(const char* from, const char* end, TMatches matches, TIsMatch isMatch)
{
    for (; end - from >= static_cast<ptrdiff_t>(Lane); from += Lane) {
        if (unsigned mask = unsigned(_mm_movemask_epi8(matches(Load(from)))))
            return from + std::countr_zero(mask);
    }
    while (from < end && !isMatch(*from))
        ++from;
    return from;
}

const char* FindEscapedByte(const char* from, const char* end)
{
    return FindFirst(from, end, [](__m128i bytes) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('|')),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
    }, [](char byte) { return byte == '|' || byte == '\n' || byte == '\r'; });
}

const char* FindTildeOrBackquote(const char* from, const char* end)
{
    return FindFirst(from, end, [](__m128i bytes) {
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('~')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('`')));
    }, [](char byte) { return byte == '~' || byte == '`'; });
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
