#include "conversion/bookmarks/MarkupTokens.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Tag and attribute names beyond these lengths are none that a reader asks for.
constexpr size_t MaxTagNameLength = 16;
constexpr size_t MaxAttributeNameLength = 32;

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(int c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

int64_t LineFeedsIn(const char* begin, const char* end)
{
    return std::count(begin, end, '\n');
}

// The content of these runs to their end tag as text, never markup, as a
// browser reads it: a link written inside a <TITLE> is no link.
bool IsTextOnlyElement(std::string_view name)
{
    return name == "title" || name == "textarea" || name == "script" || name == "style" || name == "xmp";
}

}

TMarkupTokens::TMarkupTokens(std::vector<std::string_view> keptAttributes, size_t maxValueLength, size_t bufferSize)
    : KeptNames_(std::move(keptAttributes))
    , MaxValueLength_(maxValueLength)
    , BufferSize_(std::max<size_t>(bufferSize, 1))
    , Values_(KeptNames_.size())
{
}

void TMarkupTokens::Open(std::unique_ptr<TByteSource> source)
{
    Source_ = std::move(source);
    Buffer_ = std::make_unique_for_overwrite<char[]>(BufferSize_);
    Position_ = End_ = 0;
    Exhausted_ = false;
    Line_ = TokenLine_ = 1;
    UnclosedCommentLine_.reset();
    TextOnlyElement_.clear();
}

void TMarkupTokens::Close()
{
    Source_.reset();
    Buffer_.reset();
    Position_ = End_ = 0;
    Text_ = {};
}

bool TMarkupTokens::Refill()
{
    if (Exhausted_ || !Source_)
        return false;
    size_t count = Source_->Read(Buffer_.get(), BufferSize_);
    if (count == 0) {
        Exhausted_ = true;
        return false;
    }
    Position_ = 0;
    End_ = count;
    return true;
}

TMarkupTokenKind TMarkupTokens::Next()
{
    if (!TextOnlyElement_.empty())
        return SkipTextOnlyContent();
    for (;;) {
        TokenLine_ = Line_;
        int c = Peek();
        if (c == EndOfInput)
            return TMarkupTokenKind::End;
        if (c == '<') {
            ++Position_;
            TMarkupTokenKind kind = ReadMarkup();
            if (kind != TMarkupTokenKind::Text || !Text_.empty())
                return kind;
            continue;
        }
        auto [passed, opening] = PassUpTo('<');
        Text_ = passed;
        return TMarkupTokenKind::Text;
    }
}

// Moves over the bytes of the buffer before the next `c`, counting their
// lines: the bytes passed over, and whether a `c` follows them there.
std::pair<std::string_view, bool> TMarkupTokens::PassUpTo(char c)
{
    const char* start = Buffer_.get() + Position_;
    size_t available = End_ - Position_;
    const char* found = static_cast<const char*>(std::memchr(start, c, available));
    size_t length = found ? found - start : available;
    Line_ += LineFeedsIn(start, start + length);
    Position_ += length;
    return { std::string_view(start, length), found != nullptr };
}

// Skips the content of TextOnlyElement_ and reads its end tag: EndTag, or
// End when the input ends first. A "</" not followed by the element's name
// and a space, "/" or ">" is content.
TMarkupTokenKind TMarkupTokens::SkipTextOnlyContent()
{
    std::string name = std::exchange(TextOnlyElement_, std::string());
    for (;;) {
        if (Position_ == End_ && !Refill())
            return TMarkupTokenKind::End;
        auto [passed, opening] = PassUpTo('<');
        if (!opening)
            continue;
        TokenLine_ = Line_;
        Take();
        if (!TakeIf('/'))
            continue;
        size_t matched = 0;
        while (matched < name.size() && Peek() != EndOfInput && Lower(Peek()) == name[matched]) {
            Take();
            ++matched;
        }
        int c = Peek();
        if (matched < name.size() || !(IsSpace(c) || c == '/' || c == '>'))
            continue;
        Name_ = name;
        NameTooLong_ = false;
        return ReadTagRest(TMarkupTokenKind::EndTag) ? TMarkupTokenKind::EndTag : TMarkupTokenKind::End;
    }
}

// After a "<": a tag, or a comment, declaration or processing instruction
// that is skipped (Text with no text), or a "<" that begins no markup and is
// text. End when the input ends inside it.
TMarkupTokenKind TMarkupTokens::ReadMarkup()
{
    Text_ = {};
    int c = Peek();
    if (IsLetter(c))
        return ReadTag(TMarkupTokenKind::StartTag) ? TMarkupTokenKind::StartTag : TMarkupTokenKind::End;
    if (c == '/') {
        Take();
        c = Peek();
        if (IsLetter(c))
            return ReadTag(TMarkupTokenKind::EndTag) ? TMarkupTokenKind::EndTag : TMarkupTokenKind::End;
        if (c == '>') {
            Take();
            return TMarkupTokenKind::Text;
        }
        return SkipPastClose() ? TMarkupTokenKind::Text : TMarkupTokenKind::End;
    }
    if (c == '!') {
        Take();
        if (TakeIf('-')) {
            if (TakeIf('-'))
                return SkipComment() ? TMarkupTokenKind::Text : TMarkupTokenKind::End;
        }
        return SkipPastClose() ? TMarkupTokenKind::Text : TMarkupTokenKind::End;
    }
    if (c == '?')
        return SkipPastClose() ? TMarkupTokenKind::Text : TMarkupTokenKind::End;
    Text_ = "<";
    return TMarkupTokenKind::Text;
}

// Skips past the next ">"; false when the input ends first.
bool TMarkupTokens::SkipPastClose()
{
    for (;;) {
        if (Position_ == End_ && !Refill())
            return false;
        auto [passed, closing] = PassUpTo('>');
        if (closing) {
            ++Position_;
            return true;
        }
    }
}

// After "<!--", to the end of the comment as an HTML5 tokenizer finds it:
// "<!-->" and "<!--->" are whole comments, "--!>" closes one as "-->"
// does, and one never closed runs to the end of the input (false, its line
// kept for a warning).
bool TMarkupTokens::SkipComment()
{
    int64_t opened = TokenLine_;
    if (TakeIf('>'))
        return true;
    // The dashes just read: none, "-", "--" or "--!".
    enum { InText, Dash, DashDash, DashDashBang } state = InText;
    if (TakeIf('-')) {
        if (TakeIf('>'))
            return true;
        state = Dash;
    }
    for (;;) {
        if (state == InText) {
            // Most of a comment is text: find its next dash at once.
            if (Position_ == End_ && !Refill())
                break;
            auto [passed, dash] = PassUpTo('-');
            if (!dash)
                continue;
        }
        int c = Take();
        if (c == EndOfInput)
            break;
        switch (state) {
        case InText:
            state = Dash;
            break;
        case Dash:
            state = c == '-' ? DashDash : InText;
            break;
        case DashDash:
            if (c == '>')
                return true;
            state = c == '!' ? DashDashBang : c == '-' ? DashDash : InText;
            break;
        case DashDashBang:
            if (c == '>')
                return true;
            state = c == '-' ? Dash : InText;
            break;
        }
    }
    if (!UnclosedCommentLine_)
        UnclosedCommentLine_ = opened;
    return false;
}

bool TMarkupTokens::TakeIf(char expected)
{
    if (Peek() != static_cast<unsigned char>(expected))
        return false;
    Take();
    return true;
}

void TMarkupTokens::SkipSpaces()
{
    while (IsSpace(Peek()))
        Take();
}

// A name up to a space, "/" or ">", and for an attribute "="; kept in lower
// case up to `maxLength` bytes. False when the input ends first.
bool TMarkupTokens::ReadName(std::string& name, size_t maxLength, TNameEnd end, bool& tooLong)
{
    for (bool first = true;; first = false) {
        int c = Peek();
        if (c == EndOfInput)
            return false;
        // An attribute's name may begin with "=", as a browser reads it.
        if (IsSpace(c) || c == '/' || c == '>' || (end == TNameEnd::AlsoAtEquals && c == '=' && !first))
            return true;
        Take();
        if (name.size() < maxLength)
            name += Lower(c);
        else
            tooLong = true;
    }
}

bool TMarkupTokens::ReadTag(TMarkupTokenKind kind)
{
    Name_.clear();
    NameTooLong_ = false;
    for (TAttributeValue& value : Values_) {
        value.Present = value.TooLong = false;
        value.Value.clear();
    }
    if (!ReadName(Name_, MaxTagNameLength, TNameEnd::AtSpaceSlashOrClose, NameTooLong_))
        return false;
    if (kind == TMarkupTokenKind::StartTag && !NameTooLong_ && IsTextOnlyElement(Name_))
        TextOnlyElement_ = Name_;
    return ReadTagRest(kind);
}

// The attributes of a tag whose name is read, to its ">".
bool TMarkupTokens::ReadTagRest(TMarkupTokenKind kind)
{
    bool keep = kind == TMarkupTokenKind::StartTag;
    for (;;) {
        while (IsSpace(Peek()) || Peek() == '/')
            Take();
        int c = Peek();
        if (c == EndOfInput)
            return false;
        if (c == '>') {
            Take();
            return true;
        }
        if (!ReadAttribute(keep))
            return false;
    }
}

// The first of two attributes of one name counts, as in a browser.
bool TMarkupTokens::ReadAttribute(bool keep)
{
    AttributeName_.clear();
    bool tooLong = false;
    if (!ReadName(AttributeName_, MaxAttributeNameLength, TNameEnd::AlsoAtEquals, tooLong))
        return false;
    TAttributeValue* kept = nullptr;
    for (size_t i = 0; keep && !tooLong && i < KeptNames_.size(); ++i) {
        if (KeptNames_[i] == AttributeName_ && !Values_[i].Present)
            kept = &Values_[i];
    }
    if (kept)
        kept->Present = true;
    SkipSpaces();
    if (Peek() != '=')
        return Peek() != EndOfInput;
    Take();
    SkipSpaces();
    int c = Peek();
    if (c == EndOfInput)
        return false;
    if (c == '"' || c == '\'') {
        Take();
        return ReadQuoted(static_cast<char>(c), kept);
    }
    return ReadUnquoted(kept);
}

bool TMarkupTokens::ReadQuoted(char quote, TAttributeValue* kept)
{
    for (;;) {
        if (Position_ == End_ && !Refill())
            return false;
        auto [passed, closing] = PassUpTo(quote);
        Keep(kept, passed);
        if (closing) {
            ++Position_;
            return true;
        }
    }
}

bool TMarkupTokens::ReadUnquoted(TAttributeValue* kept)
{
    for (;;) {
        if (Position_ == End_ && !Refill())
            return false;
        const char* start = Buffer_.get() + Position_;
        const char* end = Buffer_.get() + End_;
        const char* stop = std::find_if(start, end, [](char c) { return IsSpace(c) || c == '>'; });
        Keep(kept, std::string_view(start, stop - start));
        Position_ += stop - start;
        if (stop != end)
            return true;
    }
}

void TMarkupTokens::Keep(TAttributeValue* kept, std::string_view piece)
{
    if (!kept)
        return;
    size_t room = MaxValueLength_ - std::min(kept->Value.size(), MaxValueLength_);
    if (piece.size() > room)
        kept->TooLong = true;
    kept->Value.append(piece.substr(0, room));
}
