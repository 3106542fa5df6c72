/*
 * Turns a buffer into three rows of 64-bit words, one bit a byte, for line breaks, "<" and "|".
 * Classify loads each 64 bytes as four blocks of 16, compares them and packs the results; the
 * header's searches then read the words relative to the start that Classify kept. The buffer must
 * therefore stay in place until it is classified again.
 */
#include "conversion/ByteMasks.h"

#ifdef QUORVANE_SIMD_SEARCH

QUORVANE_SIMD_BEGIN

namespace {

constexpr size_t WordBits = 64;

// One word more, for the bits of a last partial block.
size_t WordsFor(size_t bytes)
{
    return bytes / WordBits + 1;
}

__m128i Load(const char* at)
{
    // Unaligned, since the blocks are counted from the buffer's start, wherever that lies.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The bits of four blocks of 16 whose bytes are all ones, the first lowest.
uint64_t Bits(__m128i first, __m128i second, __m128i third, __m128i fourth)
{
    // Widened to 64 bits before the shifts, which reach 48. A match at byte 37 is bit 5 of the
    // third block, so bit 5 + 32 = 37 of the word.
    return uint64_t(uint32_t(_mm_movemask_epi8(first))) | uint64_t(uint32_t(_mm_movemask_epi8(second))) << 16
        | uint64_t(uint32_t(_mm_movemask_epi8(third))) << 32 | uint64_t(uint32_t(_mm_movemask_epi8(fourth))) << 48;
}

}

TByteMasks::TByteMasks(size_t capacity)
    : LineBreaks_(std::make_unique<uint64_t[]>(WordsFor(capacity)))
    , Openings_(std::make_unique<uint64_t[]>(WordsFor(capacity)))
    , Pipes_(std::make_unique<uint64_t[]>(WordsFor(capacity)))
{
}

void TByteMasks::Classify(const char* bytes, size_t size)
{
    Bytes_ = bytes;
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i opening = _mm_set1_epi8('<');
    const __m128i pipe = _mm_set1_epi8('|');
    auto lineBreaks = [&](__m128i part) {
        return _mm_or_si128(_mm_cmpeq_epi8(part, lineFeed), _mm_cmpeq_epi8(part, carriageReturn));
    };
    // `size` must not exceed the constructor's capacity, which sized the words. The last block is
    // read whole: 70 bytes fill words 0 and 1, and word 1 may have bits set past byte 70, which
    // the searches cut off at their `end`.
    for (size_t word = 0; word * WordBits < size; ++word) {
        const char* at = bytes + word * WordBits;
        __m128i a = Load(at), b = Load(at + 16), c = Load(at + 32), d = Load(at + 48);
        LineBreaks_[word] = Bits(lineBreaks(a), lineBreaks(b), lineBreaks(c), lineBreaks(d));
        Openings_[word] = Bits(_mm_cmpeq_epi8(a, opening), _mm_cmpeq_epi8(b, opening), _mm_cmpeq_epi8(c, opening),
            _mm_cmpeq_epi8(d, opening));
        Pipes_[word]
            = Bits(_mm_cmpeq_epi8(a, pipe), _mm_cmpeq_epi8(b, pipe), _mm_cmpeq_epi8(c, pipe), _mm_cmpeq_epi8(d, pipe));
    }
}

QUORVANE_SIMD_END

#endif
