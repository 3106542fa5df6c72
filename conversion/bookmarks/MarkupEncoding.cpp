#include "conversion/bookmarks/MarkupEncoding.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return Lower(x) == Lower(y);
    });
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view Trimmed(std::string_view value)
{
    while (!value.empty() && (IsSpace(value.front()) || value.front() == '"' || value.front() == '\''))
        value.remove_prefix(1);
    while (!value.empty() && (IsSpace(value.back()) || value.back() == '"' || value.back() == '\''))
        value.remove_suffix(1);
    return value;
}

// The length of the UTF-8 sequence that `lead` begins, 0 for a byte that
// begins none.
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether `bytes` (their count as the lead byte says) are a valid sequence:
// no overlong form, no surrogate, nothing above U+10FFFF.
bool IsValidSequence(const unsigned char* bytes, size_t length)
{
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return false;
    }
    if (length == 3 && bytes[0] == 0xE0)
        return bytes[1] >= 0xA0;
    if (length == 3 && bytes[0] == 0xED)
        return bytes[1] < 0xA0;
    if (length == 4 && bytes[0] == 0xF0)
        return bytes[1] >= 0x90;
    if (length == 4 && bytes[0] == 0xF4)
        return bytes[1] < 0x90;
    return true;
}

// Up to `most` first bytes of `source` into `ahead`, grown as they come so
// that a small file takes little memory. A failure to read is kept for when
// the bytes before it have been handed on, not thrown here.
std::exception_ptr ReadAhead(TByteSource& source, size_t most, std::string& ahead)
{
    constexpr size_t Step = 64 * 1024;
    std::exception_ptr failure;
    size_t filled = 0;
    while (filled < most) {
        if (filled == ahead.size())
            ahead.resize(std::min(most, filled + Step));
        size_t count = 0;
        try {
            count = source.Read(ahead.data() + filled, ahead.size() - filled);
        } catch (...) {
            failure = std::current_exception();
        }
        if (count == 0)
            break;
        filled += count;
    }
    ahead.resize(filled);
    return failure;
}

// What TEncodingSniff::Seen() says of these first bytes.
std::optional<TTextEncoding> EncodingSeenIn(std::string_view ahead)
{
    bool beyondAscii = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(ahead.data());
    for (size_t at = 0; at < ahead.size();) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        beyondAscii = true;
        size_t length = SequenceLength(bytes[at]);
        if (length == 0 || (at + length <= ahead.size() && !IsValidSequence(bytes + at, length)))
            return TTextEncoding::Other;
        at += length;
    }
    if (beyondAscii)
        return TTextEncoding::Utf8;
    return std::nullopt;
}

}

std::string_view CharsetOfContentType(std::string_view value)
{
    std::string_view key = "charset";
    for (size_t at = 0; at + key.size() <= value.size(); ++at) {
        if (!EqualsIgnoringCase(value.substr(at, key.size()), key))
            continue;
        size_t next = at + key.size();
        while (next < value.size() && IsSpace(value[next]))
            ++next;
        if (next == value.size() || value[next] != '=')
            continue;
        std::string_view name = Trimmed(value.substr(next + 1));
        return name.substr(0, name.find_first_of("; \t\r\n\f\"'"));
    }
    return {};
}

std::string_view CharsetName(std::string_view written)
{
    return Trimmed(written);
}

TTextEncoding EncodingOfCharset(std::string_view name)
{
    name = Trimmed(name);
    return EqualsIgnoringCase(name, "utf-8") || EqualsIgnoringCase(name, "utf8") ? TTextEncoding::Utf8
                                                                                 : TTextEncoding::Other;
}

std::optional<TTextEncoding> EncodingOfContentType(std::string_view contentType)
{
    std::string_view name = CharsetOfContentType(contentType);
    if (name.empty())
        return std::nullopt;
    return EncodingOfCharset(name);
}

TEncodingSniff::TEncodingSniff(std::unique_ptr<TByteSource> source, size_t lookAhead)
    : Source_(std::move(source))
    , LookAhead_(lookAhead)
{
}

size_t TEncodingSniff::Read(char* buffer, size_t capacity)
{
    if (!Looked_) {
        Looked_ = true;
        Failure_ = ReadAhead(*Source_, LookAhead_, Ahead_);
        Seen_ = EncodingSeenIn(Ahead_);
    }
    if (Served_ == Ahead_.size()) {
        if (Failure_)
            std::rethrow_exception(std::exchange(Failure_, nullptr));
        return Source_->Read(buffer, capacity);
    }
    size_t count = std::min(capacity, Ahead_.size() - Served_);
    std::memcpy(buffer, Ahead_.data() + Served_, count);
    Served_ += count;
    if (Served_ == Ahead_.size()) {
        // Its memory goes once its bytes have been handed on.
        std::string().swap(Ahead_);
        Served_ = 0;
    }
    return count;
}
