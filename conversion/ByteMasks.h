#pragma once

// Bit masks of the bytes of a buffer that end or cut the values of a pair:
// the line breaks (LF, CR), the "<" that ends a title or a description, and
// the "|" that a record escapes. Made in one pass with SSE2, 64 bytes a
// word, as the buffer is filled; the reader's fast path then finds each
// next place by walking the set bits. Only where ByteSearch.h builds its
// searches, and only while SimdSearchEnabled().

#include "conversion/ByteSearch.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#ifdef QUORVANE_SIMD_SEARCH

class TByteMasks {
public:
    // The classifier reads whole blocks of 64: a buffer it classifies has this
    // many bytes after its capacity, whatever they hold.
    static constexpr size_t Padding = 64;

    explicit TByteMasks(size_t capacity);

    // Marks the first `size` bytes at `bytes`, the start of the buffer.
    void Classify(const char* bytes, size_t size);

    // The first byte of its kind in [from, end), or end; both lie in the
    // bytes last classified.
    const char* NextLineBreak(const char* from, const char* end) const { return Next(LineBreaks_.get(), from, end); }
    const char* NextOpening(const char* from, const char* end) const { return Next(Openings_.get(), from, end); }
    bool HoldsPipe(const char* from, const char* end) const { return Next(Pipes_.get(), from, end) != end; }
    // The value that runs from `from` to the next "<" (or to end): its end,
    // and whether it holds a "|". One walk for a value without one.
    const char* ValueEnd(const char* from, const char* end, bool& holdsPipe) const
    {
        const char* stop = Next(from, end, [this](size_t word) { return Openings_[word] | Pipes_[word]; });
        holdsPipe = stop != end && *stop == '|';
        return holdsPipe ? NextOpening(stop, end) : stop;
    }

private:
    static constexpr size_t WordBits = 64;

    const char* Next(const uint64_t* mask, const char* from, const char* end) const
    {
        return Next(from, end, [mask](size_t word) { return mask[word]; });
    }

    // The first set bit at or after `from` of the words `bitsOf(word)`.
    template <class TBitsOf>
    const char* Next(const char* from, const char* end, TBitsOf bitsOf) const
    {
        if (from >= end)
            return end;
        size_t at = from - Bytes_;
        size_t word = at / WordBits;
        uint64_t bits = bitsOf(word) & (~uint64_t(0) << (at % WordBits));
        const char* wordStart = Bytes_ + word * WordBits;
        while (bits == 0) {
            wordStart += WordBits;
            if (wordStart >= end)
                return end;
            bits = bitsOf(++word);
        }
        const char* found = wordStart + __builtin_ctzll(bits);
        return found < end ? found : end;
    }

    const char* Bytes_ = nullptr;
    std::unique_ptr<uint64_t[]> LineBreaks_;
    std::unique_ptr<uint64_t[]> Openings_;
    std::unique_ptr<uint64_t[]> Pipes_;
};

#endif
