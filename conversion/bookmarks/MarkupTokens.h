#pragma once

// The tags and text of an HTML file, as a bookmark file is read: start and
// end tags with their names in lower case and the values of the attributes
// asked for, and the text between them in pieces as they lie in the buffer.
// Comments, declarations, the text of a <TITLE> (or a <SCRIPT>, <STYLE>,
// <TEXTAREA>) up to its end tag, and every other attribute (an ICON's data:
// address of many kilobytes) are skipped without being stored. Reads through one
// buffer, so memory stays bounded whatever the input, and a tag may be of
// any length and cross any number of line breaks and refills. Knows no
// character reference, no encoding and nothing of bookmarks.

#include "platform/ByteStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TMarkupTokenKind { StartTag, EndTag, Text, End };

// A kept attribute of the current start tag.
struct TAttributeValue {
    bool Present = false;
    // As written, references included, without its quotes; at most the
    // tokenizer's maximum length of bytes.
    std::string Value;
    // The value had more bytes than that; the rest was skipped.
    bool TooLong = false;
};

class TMarkupTokens {
public:
    // Large enough that the system is asked for the bytes seldom, even in a
    // file of hundreds of megabytes.
    static constexpr size_t BufferSize = 64 * 1024;

    // `keptAttributes` are the names, in lower case, whose values the start
    // tags keep, up to `maxValueLength` bytes each.
    TMarkupTokens(std::vector<std::string_view> keptAttributes, size_t maxValueLength, size_t bufferSize = BufferSize);

    void Open(std::unique_ptr<TByteSource> source);
    bool IsOpen() const { return Source_ != nullptr; }
    void Close();
    std::optional<TFileIdentity> Identity() const { return Source_ ? Source_->Identity() : std::nullopt; }

    // Reads the next token, End once the input is exhausted (and again
    // after that). A tag that the input cuts short is none. Throws what the
    // source throws.
    TMarkupTokenKind Next();

    // The name of the current tag in lower case; empty for a name too long
    // to be one that a reader asks for.
    std::string_view TagName() const { return NameTooLong_ ? std::string_view() : std::string_view(Name_); }
    // The kept attribute at `index` of the constructor's list, of the
    // current start tag; valid until the next Next.
    const TAttributeValue& Attribute(size_t index) const { return Values_[index]; }
    // The current text piece; valid until the next Next.
    std::string_view Text() const { return Text_; }
    // The line the current token begins on, counted from 1.
    int64_t Line() const { return TokenLine_; }
    // The line of a comment that the input ended inside, which took the
    // rest of the input, as a browser reads it.
    std::optional<int64_t> UnclosedCommentLine() const { return UnclosedCommentLine_; }

private:
    static constexpr int EndOfInput = -1;

    bool Refill();
    int Peek()
    {
        if (Position_ == End_ && !Refill())
            return EndOfInput;
        return static_cast<unsigned char>(Buffer_[Position_]);
    }
    int Take()
    {
        int c = Peek();
        if (c != EndOfInput) {
            ++Position_;
            if (c == '\n')
                ++Line_;
        }
        return c;
    }
    enum class TNameEnd { AtSpaceSlashOrClose, AlsoAtEquals };

    bool TakeIf(char expected);
    void SkipSpaces();
    bool SkipPastClose();
    bool SkipComment();
    bool ReadTag(TMarkupTokenKind kind);
    bool ReadTagRest(TMarkupTokenKind kind);
    TMarkupTokenKind SkipTextOnlyContent();
    std::pair<std::string_view, bool> PassUpTo(char c);
    bool ReadAttribute(bool keep);
    bool ReadName(std::string& name, size_t maxLength, TNameEnd end, bool& tooLong);
    bool ReadUnquoted(TAttributeValue* kept);
    bool ReadQuoted(char quote, TAttributeValue* kept);
    void Keep(TAttributeValue* kept, std::string_view piece);
    TMarkupTokenKind ReadMarkup();

    std::vector<std::string_view> KeptNames_;
    size_t MaxValueLength_;
    size_t BufferSize_;
    std::unique_ptr<TByteSource> Source_;
    std::unique_ptr<char[]> Buffer_;
    size_t Position_ = 0;
    size_t End_ = 0;
    bool Exhausted_ = false;
    int64_t Line_ = 1;
    int64_t TokenLine_ = 1;
    std::optional<int64_t> UnclosedCommentLine_;
    // The element whose start tag was read last when its content is text
    // only (a <TITLE>); skipped at the next Next.
    std::string TextOnlyElement_;
    std::string Name_;
    bool NameTooLong_ = false;
    std::string AttributeName_;
    std::vector<TAttributeValue> Values_;
    std::string_view Text_;
};
