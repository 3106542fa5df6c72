#pragma once

// The line breaks of a chunk of the list, found in one pass over its
// structural index: how many LFs it holds before the first Ctrl-Z (which
// ends a text-mode input), where its first two lie, and where that Ctrl-Z
// is. From these and those of the chunks before, a reader of the list in
// pieces knows the number of every line that begins in the chunk. CR bytes
// need no counting: text mode drops them wherever they stand, so they move
// no line break.

#include "conversion/scan/StructuralIndex.h"

#include <cstddef>
#include <cstdint>
#include <optional>

struct TLineBreaks {
    static constexpr uint32_t None = ~uint32_t(0);

    uint64_t LineFeeds = 0;
    // The offsets in the chunk of its first and second LF, None past those it has.
    uint32_t FirstLineFeeds[2] = { None, None };
    // The offset of the first Ctrl-Z.
    std::optional<uint32_t> EndOfFile;
};

// The line breaks of [bytes, bytes + size), which `index` is made over.
TLineBreaks FindLineBreaks(const char* bytes, size_t size, TStructuralIndex& index);
