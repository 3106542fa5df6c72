#pragma once

// What a bookmark file says, or its bytes show, of the encoding of its text:
// UTF-8 or another one (a Windows code page, EUC-KR). Only the character
// references that a reader decodes depend on it; the file's own bytes are
// always taken as they are.

#include "platform/ByteStream.h"

#include <memory>
#include <optional>
#include <string_view>

enum class TTextEncoding {
    Utf8,
    Other, // a code page or legacy encoding, converted at the edge later
};

// The encoding of a META tag's CHARSET value ("UTF-8", "EUC-KR").
TTextEncoding EncodingOfCharset(std::string_view name);
// The encoding that the "charset=" of a content type names ("text/html;
// charset=UTF-8"); empty when it names none.
std::optional<TTextEncoding> EncodingOfContentType(std::string_view contentType);

// A source that passes another's bytes on and watches them until they tell
// UTF-8 from another encoding: the first byte above 127 decides, as the
// start of a valid UTF-8 sequence or not. Text in a code page almost never
// reads as valid UTF-8, and UTF-8 text always does.
class TUtf8Watch final : public TByteSource {
public:
    explicit TUtf8Watch(std::unique_ptr<TByteSource> source);

    size_t Read(char* buffer, size_t capacity) override;
    std::optional<TFileIdentity> Identity() const override { return Source_->Identity(); }

    // Empty while every byte read was ASCII.
    std::optional<TTextEncoding> Seen() const { return Seen_; }

private:
    void Watch(std::string_view bytes);

    std::unique_ptr<TByteSource> Source_;
    std::optional<TTextEncoding> Seen_;
    // The bytes of a sequence that a read cut short, waiting for the next.
    char Pending_[4] = {};
    size_t PendingCount_ = 0;
};
