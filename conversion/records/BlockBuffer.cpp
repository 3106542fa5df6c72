#include "conversion/records/BlockBuffer.h"

#include <algorithm>
#include <cstring>

TBlockBuffer::TBlockBuffer(size_t capacity)
    : Bytes_(std::make_unique_for_overwrite<char[]>(capacity))
    , Capacity_(capacity)
{
}

char* TBlockBuffer::Reserve(size_t room)
{
    if (Capacity_ - Size_ < room) [[unlikely]] {
        // Only a record of very long values gets here; twice the size keeps
        // a run of them linear.
        size_t capacity = std::max(Capacity_ * 2, Size_ + room);
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(bytes.get(), Bytes_.get(), Size_);
        Bytes_ = std::move(bytes);
        Capacity_ = capacity;
    }
    return Bytes_.get() + Size_;
}

void TBlockBuffer::Append(std::string_view bytes)
{
    char* end = Reserve(bytes.size());
    std::memcpy(end, bytes.data(), bytes.size());
    SetEnd(end + bytes.size());
}
