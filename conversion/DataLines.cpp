#include "conversion/DataLines.h"

#include "conversion/Conversion.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t BufferSize = 64 * 1024;

}

TDataLines::TDataLines(TByteSource& source)
    : Source_(source)
    , Buffer_(std::make_unique_for_overwrite<char[]>(BufferSize))
{
}

bool TDataLines::Fill()
{
    if (Exhausted_)
        return false;
    Begin_ = 0;
    End_ = Source_.Read(Buffer_.get(), BufferSize);
    Exhausted_ = End_ == 0;
    return !Exhausted_;
}

bool TDataLines::ReadLine(std::string_view& line)
{
    const char* start = Buffer_.get() + Begin_;
    if (const void* lineFeed = std::memchr(start, '\n', End_ - Begin_)) {
        size_t length = static_cast<const char*>(lineFeed) - start;
        Begin_ += length + 1;
        line = std::string_view(start, length);
        EndedByLineFeed_ = true;
        return true;
    }
    // A line that goes on past the buffer, or the last line without its LF.
    Gathered_.clear();
    bool any = false;
    for (;;) {
        if (Begin_ == End_ && !Fill()) {
            line = Gathered_;
            EndedByLineFeed_ = false;
            return any;
        }
        any = true;
        start = Buffer_.get() + Begin_;
        const void* lineFeed = std::memchr(start, '\n', End_ - Begin_);
        size_t length = lineFeed ? static_cast<const char*>(lineFeed) - start : End_ - Begin_;
        Gathered_.append(start, std::min(length, MaxLineLength - std::min(Gathered_.size(), MaxLineLength)));
        Begin_ += length + (lineFeed ? 1 : 0);
        if (lineFeed) {
            line = Gathered_;
            EndedByLineFeed_ = true;
            return true;
        }
    }
}
