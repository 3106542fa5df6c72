#include "conversion/bookmarks/HtmlEntities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace {

struct TNamedEntity {
    std::string_view Name;
    char32_t Character;
};

// U+00A0 to U+00FF, in order.
constexpr std::array<std::string_view, 96> Latin1Names { "nbsp", "iexcl", "cent", "pound", "curren", "yen",
    "brvbar", "sect", "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3",
    "acute", "micro", "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml",
    "Igrave", "Iacute", "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde",
    "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml",
    "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc",
    "uuml", "yacute", "thorn", "yuml" };

constexpr std::array<TNamedEntity, 36> OtherEntities { {
    { "amp", U'&' }, { "lt", U'<' }, { "gt", U'>' }, { "quot", U'"' }, { "apos", U'\'' },
    { "AMP", U'&' }, { "LT", U'<' }, { "GT", U'>' }, { "QUOT", U'"' }, { "COPY", 0xA9 }, { "REG", 0xAE },
    { "OElig", 0x152 }, { "oelig", 0x153 }, { "Scaron", 0x160 }, { "scaron", 0x161 }, { "Yuml", 0x178 },
    { "fnof", 0x192 }, { "circ", 0x2C6 }, { "tilde", 0x2DC }, { "ensp", 0x2002 }, { "emsp", 0x2003 },
    { "thinsp", 0x2009 }, { "ndash", 0x2013 }, { "mdash", 0x2014 }, { "lsquo", 0x2018 }, { "rsquo", 0x2019 },
    { "sbquo", 0x201A }, { "ldquo", 0x201C }, { "rdquo", 0x201D }, { "bdquo", 0x201E }, { "dagger", 0x2020 },
    { "Dagger", 0x2021 }, { "bull", 0x2022 }, { "hellip", 0x2026 }, { "euro", 0x20AC }, { "trade", 0x2122 },
} };

constexpr auto SortedEntities = [] {
    std::array<TNamedEntity, Latin1Names.size() + OtherEntities.size()> table {};
    for (size_t i = 0; i < Latin1Names.size(); ++i)
        table[i] = { Latin1Names[i], static_cast<char32_t>(0xA0 + i) };
    std::copy(OtherEntities.begin(), OtherEntities.end(), table.begin() + Latin1Names.size());
    std::sort(table.begin(), table.end(), [](const TNamedEntity& a, const TNamedEntity& b) { return a.Name < b.Name; });
    return table;
}();

// The longest name of the table, so that a long run after "&" is not searched.
constexpr size_t LongestName = 6;

std::optional<char32_t> NamedCharacter(std::string_view name)
{
    auto found = std::lower_bound(SortedEntities.begin(), SortedEntities.end(), name,
        [](const TNamedEntity& entity, std::string_view key) { return entity.Name < key; });
    if (found == SortedEntities.end() || found->Name != name)
        return std::nullopt;
    return found->Character;
}

int DigitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "#39" or "#x27" without "&" and ";"; empty for no number or one past
// the last character.
std::optional<char32_t> NumericCharacter(std::string_view digits)
{
    int base = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int digit = DigitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    return static_cast<char32_t>(value);
}

bool IsKeptAsWritten(char32_t character, TEntityUse use, TTextEncoding encoding)
{
    if (character < 0x20 || (character >= 0x7F && character <= 0x9F) || (character >= 0xD800 && character <= 0xDFFF))
        return true;
    if (character >= 0x80 && encoding != TTextEncoding::Utf8)
        return true;
    return use == TEntityUse::Text && (character == U'<' || character == U'>' || character == U'&');
}

void AppendUtf8(char32_t character, std::string& out)
{
    auto byte = [](uint32_t value) { return static_cast<char>(value); };
    if (character < 0x80) {
        out += byte(character);
    } else if (character < 0x800) {
        out += byte(0xC0 | (character >> 6));
        out += byte(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += byte(0xE0 | (character >> 12));
        out += byte(0x80 | ((character >> 6) & 0x3F));
        out += byte(0x80 | (character & 0x3F));
    } else {
        out += byte(0xF0 | (character >> 18));
        out += byte(0x80 | ((character >> 12) & 0x3F));
        out += byte(0x80 | ((character >> 6) & 0x3F));
        out += byte(0x80 | (character & 0x3F));
    }
}

// The names HTML takes without their ";": the Latin-1 set and these.
bool IsLegacyName(std::string_view name)
{
    constexpr std::string_view others[] = { "amp", "lt", "gt", "quot", "AMP", "LT", "GT", "QUOT", "COPY", "REG" };
    if (std::find(std::begin(others), std::end(others), name) != std::end(others))
        return true;
    return std::find(Latin1Names.begin(), Latin1Names.end(), name) != Latin1Names.end();
}

bool IsAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

struct TReference {
    char32_t Character;
    size_t Length; // from the "&" on
};

// The reference at the start of `text` (its "&"), as HTML reads one: a
// number with or without its ";", a known name with its ";", or a legacy
// name without it, the longest such; in an attribute not a legacy name
// followed by "=" or a letter or digit, as "&copy=2" in a query. A name
// with its ";" that the table lacks (&notin;) is none, rather than a
// shorter legacy name before it, so that it stays as written and is shown
// as the browser shows it.
std::optional<TReference> ReferenceAt(std::string_view text, TEntityUse use)
{
    // Digits beyond these reach past U+10FFFF anyway, so a longer reference
    // is left as written without being read.
    constexpr size_t LongestDigits = 16;
    if (text.size() > 1 && text[1] == '#') {
        size_t at = 2;
        bool hexadecimal = at < text.size() && (text[at] == 'x' || text[at] == 'X');
        size_t first = at + (hexadecimal ? 1 : 0);
        at = first;
        while (at < text.size() && at - first <= LongestDigits && DigitValue(text[at], hexadecimal ? 16 : 10) >= 0)
            ++at;
        if (at == first)
            return std::nullopt;
        std::optional<char32_t> character = NumericCharacter(text.substr(2, at - 2));
        if (!character)
            return std::nullopt;
        return TReference { *character, at < text.size() && text[at] == ';' ? at + 1 : at };
    }
    // HTML's longest names have 31 letters and digits.
    constexpr size_t LongestHtmlName = 32;
    size_t end = 1;
    while (end < text.size() && end <= LongestHtmlName && IsAlphanumeric(text[end]))
        ++end;
    if (end < text.size() && text[end] == ';') {
        std::string_view name = text.substr(1, end - 1);
        if (std::optional<char32_t> character = name.size() <= LongestName ? NamedCharacter(name) : std::nullopt)
            return TReference { *character, end + 1 };
        return std::nullopt;
    }
    for (size_t length = std::min(end - 1, LongestName); length > 0; --length) {
        std::string_view name = text.substr(1, length);
        if (!IsLegacyName(name))
            continue;
        size_t after = 1 + length;
        if (use == TEntityUse::Address && after < text.size() && (text[after] == '=' || IsAlphanumeric(text[after])))
            return std::nullopt;
        return TReference { *NamedCharacter(name), after };
    }
    return std::nullopt;
}

}

void AppendDecoded(std::string_view written, TEntityUse use, TTextEncoding encoding, std::string& out)
{
    size_t copied = 0;
    for (size_t at = written.find('&'); at != std::string_view::npos; at = written.find('&', at + 1)) {
        std::optional<TReference> reference = ReferenceAt(written.substr(at), use);
        if (!reference || IsKeptAsWritten(reference->Character, use, encoding))
            continue;
        out.append(written.substr(copied, at - copied));
        AppendUtf8(reference->Character, out);
        copied = at + reference->Length;
        at = copied - 1;
    }
    out.append(written.substr(copied));
}
