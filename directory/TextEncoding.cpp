#include "directory/TextEncoding.h"

#include "conversion/lines/DataLines.h"
#include "platform/SystemText.h"
#include "platform/TextConversion.h"
#include "platform/Translation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr bool IsIn(unsigned char byte, unsigned char first, unsigned char last)
{
    return byte >= first && byte <= last;
}

// The length of the UTF-8 character that `text` starts with, 0 when its bytes
// are not one. The second byte's range is what shuts out overlong forms,
// surrogates and what lies beyond U+10FFFF.
inline size_t Utf8CharacterLength(std::string_view text)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char secondFirst = 0x80;
    unsigned char secondLast = 0xBF;
    if (IsIn(lead, 0xC2, 0xDF))
        length = 2;
    else if (IsIn(lead, 0xE0, 0xEF))
        length = 3;
    else if (IsIn(lead, 0xF0, 0xF4))
        length = 4;
    else
        return 0;
    if (lead == 0xE0)
        secondFirst = 0xA0;
    else if (lead == 0xED)
        secondLast = 0x9F;
    else if (lead == 0xF0)
        secondFirst = 0x90;
    else if (lead == 0xF4)
        secondLast = 0x8F;
    if (text.size() < length || !IsIn(byte(1), secondFirst, secondLast))
        return 0;
    for (size_t at = 2; at < length; ++at) {
        if (!IsIn(byte(at), 0x80, 0xBF))
            return 0;
    }
    return length;
}

// Which pairs of bytes are characters of code page 949, a bit each, made
// when compiled, so that a check looks a pair up. KS X 1001 fills leads 0xA1
// to 0xFE with trails 0xA1 to 0xFE; the extended Hangul, the syllables KS X
// 1001 lacks, fills the rest of leads 0x81 to 0xC6 with trails 0x41 to 0x5A,
// 0x61 to 0x7A and 0x81 to 0xFE, and ends at C6 52. Which trails each lead
// takes matters: Korean in UTF-8 such as ED 95 9C puts a trail below 0xA1
// after a lead past 0xC6, and is told apart by that alone.
constexpr std::array<uint64_t, 1024> Cp949Pairs = [] {
    std::array<uint64_t, 1024> pairs {};
    auto take = [&pairs](unsigned lead, unsigned firstTrail, unsigned lastTrail) {
        for (unsigned trail = firstTrail; trail <= lastTrail; ++trail)
            pairs[(lead << 8 | trail) >> 6] |= uint64_t(1) << (trail & 63);
    };
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
        take(lead, 0xA1, 0xFE);
    for (unsigned lead = 0x81; lead <= 0xC5; ++lead) {
        take(lead, 0x41, 0x5A);
        take(lead, 0x61, 0x7A);
        take(lead, 0x81, 0xFE);
    }
    take(0xC6, 0x41, 0x52);
    return pairs;
}();

// The length of the code page 949 character that `text` starts with, a
// byte from 0x80 on, 0 when its bytes are not one.
inline size_t Cp949PairLength(std::string_view text)
{
    if (text.size() < 2)
        return 0;
    unsigned pair = static_cast<unsigned char>(text[0]) << 8 | static_cast<unsigned char>(text[1]);
    return (Cp949Pairs[pair >> 6] >> (pair & 63)) & 1 ? 2 : 0;
}

// Compiled for each encoding, its character's length inlined: an import
// checks every value that is not ASCII, an export every line of links.db.
// ASCII goes eight bytes at a time without a call: Korean text is spaced
// by runs of it (words, numbers, addresses, the fields of a record).
template <size_t (*CharacterLength)(std::string_view)>
bool IsValid(std::string_view text)
{
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        if (static_cast<unsigned char>(*at) < 0x80) {
            for (uint64_t word; end - at >= 8; at += 8) {
                std::memcpy(&word, at, sizeof word);
                if (word & 0x8080808080808080u)
                    break;
            }
            while (at < end && static_cast<unsigned char>(*at) < 0x80)
                ++at;
            continue;
        }
        size_t length = CharacterLength(std::string_view(at, static_cast<size_t>(end - at)));
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// Whether the bytes are characters of the encoding by its byte structure.
bool IsValidText(std::string_view text, TEncoding encoding)
{
    return encoding == TEncoding::Utf8 ? IsValid<Utf8CharacterLength>(text) : IsValid<Cp949PairLength>(text);
}

// The encoding's name as the system's conversion knows it.
std::string_view CharsetOf(TEncoding encoding)
{
    return encoding == TEncoding::Utf8 ? "UTF-8" : "CP949";
}

std::string WhyNotConverted(const ETextConversion& failure, TEncoding from, TEncoding to)
{
    switch (failure.Failure()) {
    case TConversionFailure::Unknown:
        return failure.what();
    case TConversionFailure::NotValid:
        // TRANSLATORS: %1 an encoding's name, utf-8 or cp949.
        return Substitute(_("not valid %1"), { NameOf(from) });
    case TConversionFailure::NotHeld:
        return Substitute(_("not to be held in %1"), { NameOf(to) });
    case TConversionFailure::NotValidOrNotHeld:
        break;
    }
    return Substitute(_("not valid %1, or not to be held in %2"), { NameOf(from), NameOf(to) });
}

}

namespace {

// An encoding's name in lower case, as names are compared.
std::string Folded(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return folded;
}

}

std::optional<TEncoding> EncodingNamed(std::string_view name)
{
    std::string folded = Folded(name);
    if (folded == "utf-8" || folded == "utf8")
        return TEncoding::Utf8;
    if (folded == "cp949")
        return TEncoding::Cp949;
    return std::nullopt;
}

std::optional<TEncoding> DirectoryEncodingOfCharset(std::string_view name)
{
    if (std::optional<TEncoding> named = EncodingNamed(name))
        return named;
    std::string folded = Folded(name);
    for (std::string_view korean : { "euc-kr", "ks_c_5601-1987", "windows-949", "x-windows-949", "uhc" }) {
        if (folded == korean)
            return TEncoding::Cp949;
    }
    return std::nullopt;
}

namespace {

// The bytes of the UTF-8 character that `lead` begins, 1 for one that begins none.
size_t Utf8Length(unsigned char lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

uint32_t CodePointOf(std::string_view character)
{
    auto byte = [&](size_t at) { return static_cast<unsigned char>(character[at]); };
    switch (character.size()) {
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    default:
        return byte(0);
    }
}

}

std::string ConvertText(std::string_view text, TEncoding from, TEncoding to)
{
    // Into its own encoding a text is only checked, by its byte structure:
    // an import checks every value that is not ASCII, and a conversion by
    // the system to check it cost several times the rest of the import.
    if (from == to) {
        if (!IsValidText(text, from))
            // TRANSLATORS: %1 an encoding's name, utf-8 or cp949.
            throw ETextNotConverted(Substitute(_("not valid %1"), { NameOf(from) }));
        return std::string(text);
    }
    try {
        return ConvertCharset(text, CharsetOf(from), CharsetOf(to));
    } catch (const ETextConversion& failure) {
        throw ETextNotConverted(WhyNotConverted(failure, from, to));
    }
}

bool KnowsCharset(std::string_view name)
{
    return KnowsConversion(name, CharsetOf(TEncoding::Utf8));
}

std::string ConvertToUtf8(std::string_view text, std::string_view name)
{
    try {
        return ConvertCharset(text, name, CharsetOf(TEncoding::Utf8));
    } catch (const ETextConversion& failure) {
        if (failure.Failure() == TConversionFailure::Unknown)
            throw ETextNotConverted(failure.what());
        // UTF-8 holds every character: the text is not valid in its charset.
        // TRANSLATORS: %1 a charset's name, as windows-1252.
        throw ETextNotConverted(Substitute(_("not valid %1"), { std::string(name) }));
    }
}

std::optional<TEncoding> SystemTextEncoding()
{
    return DirectoryEncodingOfCharset(SystemCharset());
}

std::string ConvertWebText(std::string_view text, TEncoding from, TEncoding to)
{
    try {
        return ConvertText(text, from, to);
    } catch (const ETextNotConverted&) {
        if (from != TEncoding::Utf8 || to != TEncoding::Cp949)
            throw;
    }
    // Valid UTF-8 as a whole, or the first conversion's refusal stands.
    ConvertText(text, from, from);
    std::string converted;
    for (size_t at = 0; at < text.size();) {
        std::string_view character = text.substr(at, Utf8Length(static_cast<unsigned char>(text[at])));
        at += character.size();
        try {
            converted += ConvertText(character, from, to);
        } catch (const ETextNotConverted&) {
            converted += "&#" + std::to_string(CodePointOf(character)) + ";";
        }
    }
    return converted;
}

std::string_view CutAtCharacter(std::string_view text, size_t room, TEncoding encoding)
{
    if (text.size() <= room)
        return text;
    size_t end = 0;
    for (size_t at = 0; at < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[at]);
        size_t length = encoding == TEncoding::Utf8 ? Utf8Length(lead) : (lead >= 0x81 && lead <= 0xFE ? 2 : 1);
        if (at + length > room)
            break;
        at += length;
        end = at;
    }
    return text.substr(0, end);
}

std::string_view NameOf(TEncoding encoding)
{
    return encoding == TEncoding::Utf8 ? "utf-8" : "cp949";
}

// Eight bytes at a time, or'ed, which the compiler widens to its vectors:
// most values and lines are ASCII throughout.
bool IsAscii(std::string_view text)
{
    const char* at = text.data();
    const char* end = at + text.size();
    uint64_t seen = 0;
    for (; end - at >= 8; at += 8) {
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        seen |= word;
    }
    for (; at < end; ++at)
        seen |= static_cast<unsigned char>(*at);
    return (seen & 0x8080808080808080u) == 0;
}

void TEncodingEvidence::Take(std::string_view piece)
{
    if ((!Utf8_ && !Cp949_) || IsAscii(piece))
        return;
    NonAscii_ = true;
    Utf8_ = Utf8_ && IsValid<Utf8CharacterLength>(piece);
    Cp949_ = Cp949_ && IsValid<Cp949PairLength>(piece);
}

TDetectedEncoding TEncodingEvidence::Verdict() const
{
    if (!NonAscii_)
        return TDetectedEncoding::Ascii;
    if (Utf8_ && Cp949_)
        return TDetectedEncoding::Either;
    if (Utf8_)
        return TDetectedEncoding::Utf8;
    return Cp949_ ? TDetectedEncoding::Cp949 : TDetectedEncoding::Neither;
}

TDetectedEncoding DetectEncodings(TByteSource& source)
{
    // An LF is part of no character in either encoding, so lines are checked
    // one by one and the data is never held whole.
    TDataLines lines(source);
    TEncodingEvidence evidence;
    std::string_view line;
    while (!evidence.IsNeither() && lines.ReadLine(line))
        evidence.Take(line);
    return evidence.Verdict();
}

std::optional<TEncoding> DetectEncoding(TByteSource& source)
{
    switch (DetectEncodings(source)) {
    case TDetectedEncoding::Ascii:
        return std::nullopt;
    case TDetectedEncoding::Utf8:
    case TDetectedEncoding::Either:
        return TEncoding::Utf8;
    case TDetectedEncoding::Cp949:
    case TDetectedEncoding::Neither:
        break;
    }
    return TEncoding::Cp949;
}
