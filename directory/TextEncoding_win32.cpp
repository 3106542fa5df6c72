#include "directory/TextEncoding.h"

#include "platform/Translation.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace {

UINT CodePageOf(TEncoding encoding)
{
    return encoding == TEncoding::Utf8 ? CP_UTF8 : 949;
}

}

std::string ConvertText(std::string_view text, TEncoding from, TEncoding to)
{
    // A zero length makes MultiByteToWideChar return 0, which below means invalid text.
    if (text.empty())
        return {};
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(CodePageOf(from), MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0)
        // TRANSLATORS: %1 an encoding's name, utf-8 or cp949.
        throw ETextNotConverted(Substitute(_("not valid %1"), { NameOf(from) }));
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CodePageOf(from), MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    if (from == to)
        return std::string(text);
    // Code page 949 takes the question of characters it lacks; UTF-8 lacks none.
    BOOL usedDefault = FALSE;
    // For CP_UTF8 Windows accepts neither this pointer nor the flag. For 949 the flag stops
    // lookalike substitutes, so an unmappable character sets usedDefault.
    BOOL* lacking = to == TEncoding::Utf8 ? nullptr : &usedDefault;
    DWORD flags = to == TEncoding::Utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int bytes = WideCharToMultiByte(CodePageOf(to), flags, wide.data(), length, nullptr, 0, nullptr, lacking);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CodePageOf(to), flags, wide.data(), length, out.data(), bytes, nullptr, lacking);
    if (usedDefault)
        throw ETextNotConverted(Substitute(_("not to be held in %1"), { NameOf(to) }));
    return out;
}

namespace {

// The code page of a charset's name: cpNNNN, windows-NNNN, ibmNNN, or a
// label web pages give a common one.
std::optional<UINT> CodePageNamed(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    for (std::string_view prefix : { "windows-", "cp", "ibm", "x-cp" }) {
        if (!folded.starts_with(prefix))
            continue;
        UINT number = 0;
        const char* digits = folded.data() + prefix.size();
        auto [end, error] = std::from_chars(digits, folded.data() + folded.size(), number);
        if (error == std::errc() && end == folded.data() + folded.size() && IsValidCodePage(number))
            return number;
    }
    static const std::pair<std::string_view, UINT> labels[] = { { "iso-8859-1", 28591 }, { "latin1", 28591 },
        { "iso-8859-2", 28592 }, { "iso-8859-5", 28595 }, { "iso-8859-7", 28597 }, { "iso-8859-9", 28599 },
        { "iso-8859-15", 28605 }, { "koi8-r", 20866 }, { "koi8-u", 21866 }, { "shift_jis", 932 }, { "sjis", 932 },
        { "euc-jp", 20932 }, { "gb2312", 936 }, { "gbk", 936 }, { "gb18030", 54936 }, { "big5", 950 },
        { "us-ascii", 20127 }, { "ascii", 20127 } };
    for (const auto& [label, codePage] : labels) {
        if (folded == label)
            return codePage;
    }
    return std::nullopt;
}

}

bool KnowsCharset(std::string_view name)
{
    return CodePageNamed(name).has_value();
}

std::string ConvertToUtf8(std::string_view text, std::string_view name)
{
    std::optional<UINT> codePage = CodePageNamed(name);
    if (text.empty() && codePage)
        return {};
    int size = static_cast<int>(text.size());
    int length = codePage ? MultiByteToWideChar(*codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0) : 0;
    if (length == 0)
        // TRANSLATORS: %1 a charset's name, as windows-1252.
        throw ETextNotConverted(Substitute(_("not valid %1"), { std::string(name) }));
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(*codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}
