// The AVX2 kernel: thirty-two bytes a comparison, two comparisons a block of
// the index, and three-operand instructions that need no copies of the
// lanes they compare. Built for AVX2 in this file alone, and given only to a
// processor and a system that have it.

#include "conversion/scan/ScanKernel.h"
#include "conversion/scan/VectorKernelBytes.h"
#include "platform/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "conversion/scan/ScanKernelVector.h"

namespace {

// Eight bytes in the low half of a narrow lane, the rest zero.
struct THalfLane {
    using TLane = __m128i;
    static constexpr size_t Lane = 8;
    static TLane Load(const char* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); }
    static TLane Equal(TLane lane, char byte) { return _mm_cmpeq_epi8(lane, _mm_set1_epi8(byte)); }
    static TLane Or(TLane a, TLane b) { return _mm_or_si128(a, b); }
    static uint32_t Mask(TLane lane) { return uint32_t(_mm_movemask_epi8(lane)); }
};

// Sixteen bytes, for a range too short for a lane.
struct TNarrowLane {
    using TLane = __m128i;
    using TNarrower = THalfLane;
    static constexpr size_t Lane = 16;
    static TLane Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static TLane Equal(TLane lane, char byte) { return _mm_cmpeq_epi8(lane, _mm_set1_epi8(byte)); }
    static TLane Or(TLane a, TLane b) { return _mm_or_si128(a, b); }
    static uint32_t Mask(TLane lane) { return uint32_t(_mm_movemask_epi8(lane)); }
};

struct TAvx2Lane {
    using TLane = __m256i;
    using TNarrower = TNarrowLane;
    static constexpr size_t Lane = 32;
    static TLane Load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
    static TLane Splat(char byte) { return _mm256_set1_epi8(byte); }
    static TLane Equal(TLane lane, char byte) { return _mm256_cmpeq_epi8(lane, _mm256_set1_epi8(byte)); }
    static TLane Or(TLane a, TLane b) { return _mm256_or_si256(a, b); }
    static TLane OrBytes(TLane lane, char byte) { return _mm256_or_si256(lane, _mm256_set1_epi8(byte)); }
    static TLane Xor(TLane lane, char byte) { return _mm256_xor_si256(lane, _mm256_set1_epi8(byte)); }
    static TLane Min(TLane a, TLane b) { return _mm256_min_epu8(a, b); }
    static uint32_t Mask(TLane lane) { return uint32_t(_mm256_movemask_epi8(lane)); }
};

using namespace VectorScanKernel;

constexpr TScanKernel Kernel { "AVX2", BuildIndex<TAvx2Lane>, FindFirst<TAvx2Lane, TEscapedBytes>,
    FindFirst<TAvx2Lane, TEscapeBytes> };

}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const TScanKernel* ProbeAvx2ScanKernel()
{
    return ProcessorRunsAvx2() ? &Kernel : nullptr;
}

#else

const TScanKernel* ProbeAvx2ScanKernel()
{
    return nullptr;
}

#endif
