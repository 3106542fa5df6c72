// The SSE2 kernel: sixteen bytes a comparison, four comparisons a block of
// the index. The 32-bit Windows program runs on processors before SSE2, so
// this file alone is built for SSE2 there, and only a processor that has it
// is given this kernel.

#include "conversion/scan/ScanKernel.h"
#include "conversion/scan/VectorKernelBytes.h"
#include "platform/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__i386__) && !defined(__SSE2__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

#include "conversion/scan/ScanKernelVector.h"

namespace {

// Eight bytes in the low half of a lane, the high half zero: for a range
// too short for a lane.
struct THalfLane {
    using TLane = __m128i;
    static constexpr size_t Lane = 8;
    static TLane Load(const char* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); }
    static TLane Equal(TLane lane, char byte) { return _mm_cmpeq_epi8(lane, _mm_set1_epi8(byte)); }
    static TLane Or(TLane a, TLane b) { return _mm_or_si128(a, b); }
    static uint32_t Mask(TLane lane) { return uint32_t(_mm_movemask_epi8(lane)); }
};

struct TSse2Lane {
    using TLane = __m128i;
    using TNarrower = THalfLane;
    static constexpr size_t Lane = 16;
    static TLane Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static TLane Splat(char byte) { return _mm_set1_epi8(byte); }
    static TLane Equal(TLane lane, char byte) { return _mm_cmpeq_epi8(lane, _mm_set1_epi8(byte)); }
    static TLane Or(TLane a, TLane b) { return _mm_or_si128(a, b); }
    static TLane OrBytes(TLane lane, char byte) { return _mm_or_si128(lane, _mm_set1_epi8(byte)); }
    static TLane Xor(TLane lane, char byte) { return _mm_xor_si128(lane, _mm_set1_epi8(byte)); }
    static TLane Min(TLane a, TLane b) { return _mm_min_epu8(a, b); }
    static uint32_t Mask(TLane lane) { return uint32_t(_mm_movemask_epi8(lane)); }
};

using namespace VectorScanKernel;

constexpr TScanKernel Kernel { "SSE2", BuildIndex<TSse2Lane>, FindFirst<TSse2Lane, TEscapedBytes>,
    FindFirst<TSse2Lane, TEscapeBytes> };

}

#if defined(__i386__) && !defined(__SSE2__)
#pragma GCC pop_options
#endif

const TScanKernel* ProbeSse2ScanKernel()
{
    return ProcessorRunsSse2() ? &Kernel : nullptr;
}

#else

const TScanKernel* ProbeSse2ScanKernel()
{
    return nullptr;
}

#endif
