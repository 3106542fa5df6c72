#include "conversion/RecordLineFormat.h"

#include "conversion/ByteSearch.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

enum class TEscapes {
    PipesOnly, // for values known to hold no LF and no CR
    All,
};

// Where the next `byte` lies in [from, end), or end.
const char* Find(const char* from, const char* end, char byte)
{
    const void* found = std::memchr(from, byte, end - from);
    return found ? static_cast<const char*>(found) : end;
}

// Whether the line, ended by its one LF, holds another LF or a CR.
bool HoldsLineBreakInside(std::string_view line)
{
    return std::memchr(line.data(), '\r', line.size()) || line.find('\n') != line.size() - 1;
}

void AppendPipesEscaped(std::string& out, std::string_view value)
{
    for (size_t pipe = value.find('|'); pipe != std::string_view::npos; pipe = value.find('|')) {
        out.append(value.substr(0, pipe));
        out += "~~";
        value.remove_prefix(pipe + 1);
    }
    out.append(value);
}

void AppendEscapedByMemchr(std::string& out, std::string_view value)
{
    // Few values hold any of the three bytes, and memchr is vectorised: a
    // search for each costs less than one look at every byte. Each next
    // place is searched again only once it has been passed, so a value full
    // of escapes still takes linear time.
    const char* at = value.data();
    const char* end = at + value.size();
    const char* nextPipe = Find(at, end, '|');
    const char* nextLineFeed = Find(at, end, '\n');
    const char* nextReturn = Find(at, end, '\r');
    for (;;) {
        const char* next = std::min({ nextPipe, nextLineFeed, nextReturn });
        out.append(at, next - at);
        if (next == end)
            return;
        if (next == nextPipe) {
            out += "~~";
            nextPipe = Find(next + 1, end, '|');
        } else if (next == nextLineFeed) {
            out += "``";
            nextLineFeed = Find(next + 1, end, '\n');
        } else {
            nextReturn = Find(next + 1, end, '\r');
        }
        at = next + 1;
    }
}

void AppendValue(std::string& out, std::string_view value, TEscapes escapes)
{
    if (escapes == TEscapes::PipesOnly)
        AppendPipesEscaped(out, value);
    else
        AppendEscapedByMemchr(out, value);
}

// "number|title|url" + afterUrl + "description" + afterDescription.
void AppendLine(std::string& out, int32_t number, const TLinkText& link, std::string_view afterUrl,
    std::string_view afterDescription, TEscapes escapes)
{
    char digits[16];
    char* digitsEnd = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, digitsEnd - digits);
    out += '|';
    AppendValue(out, link.Title, escapes);
    out += '|';
    AppendValue(out, link.Url, escapes);
    out += afterUrl;
    AppendValue(out, link.Description, escapes);
    out += afterDescription;
}

#ifdef QUORVANE_SIMD_SEARCH
QUORVANE_SIMD_BEGIN

// A load of 16 bytes at `at` stays in its page, so it cannot fault however
// few of them belong to the value.
bool StaysInPage(const char* at)
{
    constexpr uintptr_t pageSize = 4096;
    return (reinterpret_cast<uintptr_t>(at) & (pageSize - 1)) <= pageSize - ByteSearch::BlockSize;
}

char* WriteEscapedByBytes(char* out, const char* at, const char* end)
{
    for (; at < end; ++at) {
        if (*at == '|') {
            *out++ = '~';
            *out++ = '~';
        } else if (*at == '\n') {
            *out++ = '`';
            *out++ = '`';
        } else if (*at != '\r') {
            *out++ = *at;
        }
    }
    return out;
}

// The value escaped at `out`, copied 16 bytes at a time and stopping only at
// the bytes escaped; writes up to 15 bytes past the end it returns.
__attribute__((no_sanitize_address)) char* WriteEscaped(char* out, std::string_view value)
{
    const char* at = value.data();
    const char* end = at + value.size();
    while (at < end) {
        size_t left = end - at;
        if (left < ByteSearch::BlockSize && !StaysInPage(at)) [[unlikely]]
            return WriteEscapedByBytes(out, at, end);
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        unsigned escaped = ByteSearch::Matches(bytes, '|') | ByteSearch::Matches(bytes, '\n')
            | ByteSearch::Matches(bytes, '\r');
        if (left < ByteSearch::BlockSize)
            escaped &= (1u << left) - 1;
        if (escaped == 0) {
            size_t taken = std::min(left, ByteSearch::BlockSize);
            at += taken;
            out += taken;
            continue;
        }
        size_t plain = __builtin_ctz(escaped);
        at += plain;
        out += plain;
        if (*at == '|') {
            out[0] = out[1] = '~';
            out += 2;
        } else if (*at == '\n') {
            out[0] = out[1] = '`';
            out += 2;
        }
        ++at;
    }
    return out;
}

QUORVANE_SIMD_END
#endif

char* WriteBytes(char* out, std::string_view bytes)
{
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// What `write` writes in up to `room` bytes, appended.
template <class TWrite>
void AppendWritten(std::string& out, size_t room, TWrite write)
{
    size_t start = out.size();
    out.resize(start + room);
    out.resize(write(out.data() + start) - out.data());
}

}

TRecordLineFormat::TRecordLineFormat(const TRunSettings& settings)
    : Settings_ { {}, {}, settings.EntryDate, settings.Category, settings.ContactName, settings.ContactEmail }
{
    AfterUrl_ = "|";
    AppendEscaped(AfterUrl_, settings.EntryDate);
    AfterUrl_ += '|';
    AppendEscaped(AfterUrl_, settings.Category);
    AfterUrl_ += "||";

    AfterDescription_ = "||";
    AppendEscaped(AfterDescription_, settings.ContactName);
    AfterDescription_ += '|';
    AppendEscaped(AfterDescription_, settings.ContactEmail);
    AfterDescription_ += "|0|No|No|0|0|Yes||No\n";
}

bool TRecordLineFormat::IsFor(const TRunSettings& settings) const
{
    return settings.EntryDate == Settings_.EntryDate && settings.Category == Settings_.Category
        && settings.ContactName == Settings_.ContactName && settings.ContactEmail == Settings_.ContactEmail;
}

void TRecordLineFormat::Append(std::string& out, int32_t number, const TLinkText& link) const
{
#ifdef QUORVANE_SIMD_SEARCH
    if (SimdSearchEnabled()) {
        AppendWritten(out, Room(link), [&](char* at) { return Write(at, number, link); });
        return;
    }
#endif
    // A link's values seldom hold a line break or CR: the line is built with
    // "|" escaped only, then searched once as a whole, and built again with
    // every escape when a value held one.
    size_t lineStart = out.size();
    AppendLine(out, number, link, AfterUrl_, AfterDescription_, TEscapes::PipesOnly);
    if (HoldsLineBreakInside(std::string_view(out).substr(lineStart))) {
        out.resize(lineStart);
        AppendLine(out, number, link, AfterUrl_, AfterDescription_, TEscapes::All);
    }
}

#ifdef QUORVANE_SIMD_SEARCH
QUORVANE_SIMD_BEGIN

size_t TRecordLineFormat::Room(const TLinkText& link) const
{
    constexpr size_t numberAndPipes = 16;
    size_t values = link.Title.size() + link.Url.size() + link.Description.size();
    return numberAndPipes + 2 * values + 3 * ByteSearch::BlockSize + AfterUrl_.size() + AfterDescription_.size();
}

char* TRecordLineFormat::Write(char* out, int32_t number, const TLinkText& link) const
{
    auto writeValue = [&](std::string_view value, uint8_t plain) {
        out = link.PlainValues & plain ? WriteBytes(out, value) : WriteEscaped(out, value);
    };
    out = std::to_chars(out, out + 16, number).ptr;
    *out++ = '|';
    writeValue(link.Title, TLinkText::PlainTitle);
    *out++ = '|';
    writeValue(link.Url, TLinkText::PlainUrl);
    out = WriteBytes(out, AfterUrl_);
    writeValue(link.Description, TLinkText::PlainDescription);
    return WriteBytes(out, AfterDescription_);
}

QUORVANE_SIMD_END
#endif

std::string FormatRecordLine(int32_t number, const TLinkText& link, const TRunSettings& settings)
{
    std::string line;
    TRecordLineFormat(settings).Append(line, number, link);
    return line;
}

void AppendEscaped(std::string& out, std::string_view value)
{
#ifdef QUORVANE_SIMD_SEARCH
    if (SimdSearchEnabled()) {
        AppendWritten(out, 2 * value.size() + ByteSearch::BlockSize, [&](char* at) { return WriteEscaped(at, value); });
        return;
    }
#endif
    AppendEscapedByMemchr(out, value);
}
