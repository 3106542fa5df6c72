/*
 * Decides whether text is UTF-8, from a declared charset name or from the bytes themselves. The
 * declared name is cut out of the content type, trimmed and compared without regard to case.
 * TUtf8Watch instead inspects each read as it passes through, until the first sequence that begins
 * with a byte above 127 is complete and settles the answer; a sequence split between reads is
 * gathered in Pending_.
 */
#include "conversion/TextEncoding.h"

#include <algorithm>
#include <cstring>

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

// The name after "charset=" in a content type, empty when it has none.
std::string_view CharsetOfContentType(std::string_view value)
{
    std::string_view key = "charset";
    for (size_t at = 0; at + key.size() <= value.size(); ++at) {
        if (!EqualsIgnoringCase(value.substr(at, key.size()), key))
            continue;
        size_t next = at + key.size();
        while (next < value.size() && IsSpace(value[next]))
            ++next;
        // A "charset" without "=" is passed over and the search goes on, so a later one can still
        // match.
        if (next == value.size() || value[next] != '=')
            continue;
        std::string_view name = Trimmed(value.substr(next + 1));
        // Without a delimiter the search gives npos and substr keeps the whole rest.
        return name.substr(0, name.find_first_of("; \t\r\n\f\"'"));
    }
    return {};
}

// The length of the UTF-8 sequence that `lead` begins, 0 for a byte that
// begins none.
size_t SequenceLength(unsigned char lead)
{
    // 0xC0 and 0xC1 could begin only overlong forms, and bytes from 0xF5 up only values above
    // U+10FFFF; 0x80 to 0xBF are continuation bytes.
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
    // The second byte settles the special cases: E0 80 to E0 9F would be overlong, ED A0 and up a
    // surrogate from U+D800, F0 80 to F0 8F overlong, and F4 90 and up beyond U+10FFFF.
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

TUtf8Watch::TUtf8Watch(std::unique_ptr<TByteSource> source)
    : Source_(std::move(source))
{
}

size_t TUtf8Watch::Read(char* buffer, size_t capacity)
{
    size_t count = Source_->Read(buffer, capacity);
    if (!Seen_)
        Watch(std::string_view(buffer, count));
    return count;
}

void TUtf8Watch::Watch(std::string_view bytes)
{
    const char* high = std::find_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (PendingCount_ == 0 && high == bytes.end())
        return;
    // With a sequence pending, the new bytes continue it from their very first, so nothing is
    // skipped.
    if (PendingCount_ == 0)
        bytes.remove_prefix(high - bytes.data());
    size_t length = SequenceLength(static_cast<unsigned char>(PendingCount_ ? Pending_[0] : bytes.front()));
    if (length == 0) {
        Seen_ = TTextEncoding::Other;
        return;
    }
    // If one read ends after E2 of E2 82 AC, one byte is pending and the next read gives up to
    // min(3 - 1, size) = 2 more.
    size_t taken = std::min(length - PendingCount_, bytes.size());
    std::memcpy(Pending_ + PendingCount_, bytes.data(), taken);
    PendingCount_ += taken;
    // Still short, perhaps after an empty read: Seen_ stays empty, also when the input ends here.
    if (PendingCount_ < length)
        return;
    bool valid = IsValidSequence(reinterpret_cast<const unsigned char*>(Pending_), length);
    Seen_ = valid ? TTextEncoding::Utf8 : TTextEncoding::Other;
}
