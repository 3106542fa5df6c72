#pragma once

// Searches through the bytes of a line sixteen at a time with SSE2: each
// block of 16 becomes a bit mask of the bytes looked for, and the lowest set
// bit is the place. Lines of a link list are short, so a call into memchr
// per value costs more than the bytes; these are inlined into the one pass
// that reads a pair and the one that escapes a value.
//
// Blocks are loaded at 16-byte aligned addresses, which never cross a page,
// so a search may look at up to 15 bytes before and after its range; it
// never reports them. Only for code built for x86; only while
// SimdSearchEnabled(), which checks the processor where SSE2 is not a given.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#define QUORVANE_SIMD_SEARCH 1
#endif

// What the processor runs: "SSE2", or "scalar" where the searches are not
// built or the processor lacks SSE2.
std::string_view SimdSearchLevel();
// Whether the fast paths may run: SSE2 is there and SetSimdSearch has not
// turned them off.
bool SimdSearchEnabled();
// Turns the fast paths off or on again (on only where the processor allows),
// so that tests, fuzzers and benchmarks can set them against the scalar paths.
void SetSimdSearch(bool enabled);

#ifdef QUORVANE_SIMD_SEARCH

#include <emmintrin.h>

// The 32-bit Windows program runs on processors before SSE2: only these
// functions, and the fast paths that call them, are built for it.
#if defined(__i386__) && !defined(__SSE2__)
#define QUORVANE_SIMD_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"sse2\")")
#define QUORVANE_SIMD_END _Pragma("GCC pop_options")
#else
#define QUORVANE_SIMD_BEGIN
#define QUORVANE_SIMD_END
#endif

QUORVANE_SIMD_BEGIN

namespace ByteSearch {

constexpr size_t BlockSize = 16;

inline const char* BlockOf(const char* at)
{
    return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(at) & ~uintptr_t(BlockSize - 1));
}

// The bytes around a range belong to the same page, not always to the same
// object: the sanitizer is told so.
__attribute__((no_sanitize_address)) inline __m128i LoadBlock(const char* block)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(block));
}

inline unsigned Matches(__m128i bytes, char byte)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte))));
}

// The first byte in [from, end) whose bit `maskOf(block)` sets, or end.
template <class TMaskOf>
inline const char* FindFirst(const char* from, const char* end, TMaskOf maskOf)
{
    if (from >= end)
        return end;
    const char* block = BlockOf(from);
    unsigned mask = maskOf(LoadBlock(block)) & (~0u << (from - block));
    while (mask == 0) {
        block += BlockSize;
        if (block >= end)
            return end;
        mask = maskOf(LoadBlock(block));
    }
    const char* found = block + __builtin_ctz(mask);
    return found < end ? found : end;
}

inline const char* Find(const char* from, const char* end, char byte)
{
    return FindFirst(from, end, [byte](__m128i bytes) { return Matches(bytes, byte); });
}

// Whether the `Size` bytes at `a` and `b` are the same, compared a word at a
// time: a call into memcmp costs more than a few bytes.
template <size_t Size>
inline bool Equal(const char* a, const char* b)
{
    if constexpr (Size == 0) {
        return true;
    } else {
        constexpr size_t step = Size >= 4 ? 4 : Size >= 2 ? 2 : 1;
        using TWord = std::conditional_t<step == 4, uint32_t, std::conditional_t<step == 2, uint16_t, uint8_t>>;
        TWord x, y;
        __builtin_memcpy(&x, a, step);
        __builtin_memcpy(&y, b, step);
        return x == y && Equal<Size - step>(a + step, b + step);
    }
}

// The first place of `needle` (two bytes or more) in [from, end), or end:
// the places of its first byte, each confirmed by a comparison of known size.
template <size_t Size>
inline const char* Find(const char* from, const char* end, const char (&needle)[Size])
{
    constexpr size_t length = Size - 1;
    static_assert(length >= 2);
    for (;; ++from) {
        from = Find(from, end, needle[0]);
        if (static_cast<size_t>(end - from) < length)
            return end;
        if (Equal<length - 1>(from + 1, needle + 1))
            return from;
    }
}

}

QUORVANE_SIMD_END

#endif
