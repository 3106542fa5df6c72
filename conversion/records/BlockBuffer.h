#pragma once

// The bytes of the next block of links.db's records, written in place: a
// record line is written straight into the room reserved for it, whatever
// length its escapes give it, and the block goes to the file whole.

#include <cstddef>
#include <memory>
#include <string_view>

class TBlockBuffer {
public:
    explicit TBlockBuffer(size_t capacity);

    // The end of the bytes, with at least `room` bytes after it to write to;
    // grows the buffer when it has less. Bytes written there count once
    // SetEnd is given their end.
    char* Reserve(size_t room);
    void SetEnd(char* end) { Size_ = end - Bytes_.get(); }
    // Bytes written elsewhere, copied after the end.
    void Append(std::string_view bytes);

    std::string_view Bytes() const { return { Bytes_.get(), Size_ }; }
    size_t Size() const { return Size_; }
    bool Empty() const { return Size_ == 0; }
    void Clear() { Size_ = 0; }
    // Keeps the first `size` bytes only.
    void CutTo(size_t size) { Size_ = size < Size_ ? size : Size_; }

private:
    std::unique_ptr<char[]> Bytes_;
    size_t Size_ = 0;
    size_t Capacity_;
};
