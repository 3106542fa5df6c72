#pragma once

// What a bookmark file says, or its bytes show, of the encoding of its text:
// UTF-8 or another one (a Windows code page, EUC-KR). Only the character
// references that a reader decodes depend on it; the file's own bytes are
// always taken as they are.

#include "platform/ByteStream.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class TTextEncoding {
    Utf8,
    Other, // a code page or legacy encoding, converted at the edge later
};

// The name a META tag's CHARSET value gives, without quotes and spaces.
std::string_view CharsetName(std::string_view written);
// The name after "charset=" in a content type, empty when it has none.
std::string_view CharsetOfContentType(std::string_view contentType);
// The encoding of a META tag's CHARSET value ("UTF-8", "EUC-KR").
TTextEncoding EncodingOfCharset(std::string_view name);
// The encoding that the "charset=" of a content type names ("text/html;
// charset=UTF-8"); empty when it names none.
std::optional<TTextEncoding> EncodingOfContentType(std::string_view contentType);

// A source that reads the first bytes of another ahead, to tell from them
// UTF-8 from another encoding, and then hands on every byte. Text in a code
// page almost never reads as valid UTF-8 for long, and UTF-8 text always
// does; a decision from a fixed number of first bytes is the same whatever
// the reader's buffer, and a file of hundreds of megabytes is not read twice.
class TEncodingSniff final : public TByteSource {
public:
    static constexpr size_t LookAhead = 1024 * 1024;

    explicit TEncodingSniff(std::unique_ptr<TByteSource> source, size_t lookAhead = LookAhead);

    // The first read reads the bytes looked at, up to `lookAhead`; a read
    // that fails meanwhile fails once the bytes before it are handed on.
    size_t Read(char* buffer, size_t capacity) override;
    std::optional<TFileIdentity> Identity() const override { return Source_->Identity(); }

    // Once read: UTF-8 when the bytes looked at are valid UTF-8 and hold a
    // byte above 127, Other when they are not valid UTF-8 (a sequence cut
    // short at their end aside), empty while nothing was read or when all
    // of them are ASCII.
    std::optional<TTextEncoding> Seen() const { return Seen_; }

private:
    std::unique_ptr<TByteSource> Source_;
    size_t LookAhead_;
    bool Looked_ = false;
    std::string Ahead_;
    size_t Served_ = 0;
    std::optional<TTextEncoding> Seen_;
    std::exception_ptr Failure_;
};
