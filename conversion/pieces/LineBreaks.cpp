#include "conversion/pieces/LineBreaks.h"

#include <cstring>

TLineBreaks FindLineBreaks(const char* bytes, size_t size, TStructuralIndex& index)
{
    TLineBreaks breaks;
    index.Build(bytes, size);
    const char* end = bytes + size;
    if (index.Contains(TByteClass::EndOfFile)) [[unlikely]] {
        end = static_cast<const char*>(std::memchr(bytes, '\x1A', size));
        breaks.EndOfFile = static_cast<uint32_t>(end - bytes);
    }
    TStructuralIndex::TWalk<Only(TByteClass::LineBreak)> walk(index, bytes, end);
    for (const char* at = walk.Next(); at != end; at = walk.Next()) {
        if (*at != '\n')
            continue;
        if (breaks.LineFeeds < 2)
            breaks.FirstLineFeeds[breaks.LineFeeds] = static_cast<uint32_t>(at - bytes);
        ++breaks.LineFeeds;
    }
    return breaks;
}
