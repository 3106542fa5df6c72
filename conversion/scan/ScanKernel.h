#pragma once

// The kernels that find the bytes a reader and a writer look for. A kernel
// only finds bytes: what they mean (a line end, the end of a value) is the
// reader's and the writer's business. Every kernel gives the same answers;
// one is chosen at start for what the processor runs, and tests, fuzzers and
// benchmarks may choose another. A new kernel is one more file
// (ScanKernel_<name>.cpp) and one more line in ScanKernel.cpp's list; a
// vector kernel there describes its lanes and compiles the shape that
// ScanKernelVector.h writes once for every width.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

// The classes of bytes a structural index knows, in the order of its words.
// Bytes that a reader looks for together share a class, so that a kernel
// makes fewer masks and the index is smaller beside the buffer; the reader
// tells them apart by the byte itself. The first WordClasses classes have a
// word per block; the others, which few inputs hold, are only noted as
// present, and a reader that meets them looks at the bytes.
enum class TByteClass : unsigned {
    LineBreak, // LF, and CR, which text mode drops
    // "<" ends a title or a description and starts "<b>", ">" ends an
    // address, ":" is that of "http://", a record escapes "|". "~" comes
    // along as a kernel finds "<", ">", "|" and "~" with one comparison;
    // readers pass over it.
    Markup,
    Zero,      // a value ends at it
    EndOfFile, // Ctrl-Z: ends a text-mode input
};
inline constexpr size_t ByteClasses = 4;
inline constexpr size_t WordClasses = 2;
// The bytes of each class, in TByteClass's order.
inline constexpr std::string_view BytesOfClass[ByteClasses]
    = { "\n\r", "<>:|~", std::string_view("\0", 1), "\x1A" };
// Bytes a word of the index covers: one bit each, the first the lowest.
inline constexpr size_t IndexBlockSize = 64;

// The bytes a record's values escape, which FindEscapedByte finds; what each
// becomes is RecordEscapes.h's.
inline constexpr std::string_view EscapedBytes = "|\n\r";
// The bytes the escapes are made of, which FindTildeOrBackquote finds.
inline constexpr std::string_view EscapeBytes = "~`";

// Whether `byte` is one of `bytes`, a set known when compiled: a comparison
// with each, unrolled, for the kernels' byte by byte ends and the readers.
template <size_t... At>
constexpr bool IsOneOf(std::string_view bytes, char byte, std::index_sequence<At...>)
{
    return ((byte == bytes[At]) || ...);
}
constexpr bool IsEscapedByte(char byte)
{
    return IsOneOf(EscapedBytes, byte, std::make_index_sequence<EscapedBytes.size()>());
}
constexpr bool IsEscapeByte(char byte)
{
    return IsOneOf(EscapeBytes, byte, std::make_index_sequence<EscapeBytes.size()>());
}

struct TScanKernel {
    // "AVX2", "SSE2", "scalar": what `--version` shows.
    std::string_view Name;
    // For each block of IndexBlockSize bytes of [bytes, bytes + size), one
    // word per class of the first WordClasses, in TByteClass's order:
    // WordClasses words a block, the last block's bits past `size` clear.
    // Reads no byte outside. Returns the classes found, of all ByteClasses,
    // bit 1 << TByteClass each.
    unsigned (*BuildIndex)(const char* bytes, size_t size, uint64_t* words);
    // The first of EscapedBytes ("|", LF, CR) in [from, end), or end.
    const char* (*FindEscapedByte)(const char* from, const char* end);
    // The first of EscapeBytes ("~", "`") in [from, end), or end.
    const char* (*FindTildeOrBackquote)(const char* from, const char* end);
};

// The kernels this processor runs, the fastest first; the scalar one is last
// and is there on every processor.
std::span<const TScanKernel* const> AvailableScanKernels();
// The portable kernel: plain C++, any processor.
const TScanKernel& ScalarScanKernel();
// The kernel in use, chosen at start or by UseScanKernel: asked for every
// value, so read inline. Null only before the program's start is over.
extern constinit const TScanKernel* ChosenScanKernel;
// The fastest available kernel.
const TScanKernel& FirstActiveScanKernel();
// The fastest available kernel unless UseScanKernel chose another.
inline const TScanKernel& ActiveScanKernel()
{
    if (ChosenScanKernel) [[likely]]
        return *ChosenScanKernel;
    return FirstActiveScanKernel();
}
// For tests, fuzzers and benchmarks: `kernel` is one of AvailableScanKernels().
void UseScanKernel(const TScanKernel& kernel);

// The active kernel's searches, for code that does not keep a kernel.
inline const char* FindEscapedByte(const char* from, const char* end)
{
    return ActiveScanKernel().FindEscapedByte(from, end);
}
inline const char* FindTildeOrBackquote(const char* from, const char* end)
{
    return ActiveScanKernel().FindTildeOrBackquote(from, end);
}
