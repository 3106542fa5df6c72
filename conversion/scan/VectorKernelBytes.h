#pragma once

// What the vector kernels (ScanKernelVector.h, for each width) compare each
// lane with to find the bytes of each class and of each search, held here
// to the classes and the sets ScanKernel.h defines, so that a kernel cannot
// drift from them.

#include "conversion/scan/ScanKernel.h"

#include <iterator>
#include <string_view>

namespace VectorKernelBytes {

// "<" 0x3C, ">" 0x3E, "|" 0x7C and "~" 0x7E differ from 0x7E only in the
// bits of 0x42, which no other byte does: one comparison of a lane or'ed
// with them finds the four, and one more finds ":".
inline constexpr char MarkupBits = 0x42;
inline constexpr char MarkupOred = 0x7E;
inline constexpr char Colon = ':';
constexpr bool IsMarkup(unsigned byte)
{
    return (byte | unsigned(MarkupBits)) == unsigned(MarkupOred) || byte == unsigned(Colon);
}
static_assert([] {
    for (unsigned byte = 0; byte < 256; ++byte) {
        bool inClass = BytesOfClass[unsigned(TByteClass::Markup)].find(char(byte)) != std::string_view::npos;
        if (IsMarkup(byte) != inClass)
            return false;
    }
    return true;
}(), "the kernels' comparisons find the bytes of the markup class");

inline constexpr char LineFeed = '\n';
inline constexpr char CarriageReturn = '\r';
static_assert(BytesOfClass[unsigned(TByteClass::LineBreak)] == std::string_view("\n\r"));

// The smallest of each byte and the byte with these bits flipped is zero
// where a zero byte or a Ctrl-Z was.
inline constexpr char EndOfFileByte = 0x1A;
static_assert(BytesOfClass[unsigned(TByteClass::Zero)] == std::string_view("\0", 1));
static_assert(BytesOfClass[unsigned(TByteClass::EndOfFile)] == std::string_view(&EndOfFileByte, 1));

// The bytes of the searches, compared one by one.
inline constexpr char Pipe = '|';
inline constexpr char EscapedInLanes[] = { Pipe, LineFeed, CarriageReturn };
static_assert(std::string_view(EscapedInLanes, std::size(EscapedInLanes)) == EscapedBytes,
    "FindEscapedByte's comparisons find the bytes a record escapes");
inline constexpr char Tilde = '~';
inline constexpr char Backquote = '`';
inline constexpr char EscapesInLanes[] = { Tilde, Backquote };
static_assert(std::string_view(EscapesInLanes, std::size(EscapesInLanes)) == EscapeBytes,
    "FindTildeOrBackquote's comparisons find the bytes the escapes are made of");

}
