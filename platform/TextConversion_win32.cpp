#include "platform/TextConversion.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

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
    static const std::pair<std::string_view, UINT> labels[] = { { "utf-8", CP_UTF8 }, { "utf8", CP_UTF8 },
        { "iso-8859-1", 28591 }, { "latin1", 28591 }, { "iso-8859-2", 28592 }, { "iso-8859-5", 28595 },
        { "iso-8859-7", 28597 }, { "iso-8859-9", 28599 }, { "iso-8859-15", 28605 }, { "koi8-r", 20866 },
        { "koi8-u", 21866 }, { "shift_jis", 932 }, { "sjis", 932 }, { "euc-jp", 20932 }, { "gb2312", 936 },
        { "gbk", 936 }, { "gb18030", 54936 }, { "big5", 950 }, { "us-ascii", 20127 }, { "ascii", 20127 } };
    for (const auto& [label, codePage] : labels) {
        if (folded == label)
            return codePage;
    }
    return std::nullopt;
}

}

bool KnowsConversion(std::string_view from, std::string_view to)
{
    return CodePageNamed(from) && CodePageNamed(to);
}

std::string ConvertCharset(std::string_view text, std::string_view from, std::string_view to)
{
    std::optional<UINT> fromPage = CodePageNamed(from);
    std::optional<UINT> toPage = CodePageNamed(to);
    // Text in a charset Windows has no code page for is no text it can read.
    if (!fromPage)
        throw ETextConversion(TConversionFailure::NotValid);
    if (!toPage)
        throw ETextConversion(TConversionFailure::NotHeld);
    if (text.empty())
        return {};
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(*fromPage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0)
        throw ETextConversion(TConversionFailure::NotValid);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(*fromPage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    if (*fromPage == *toPage)
        return std::string(text);
    // A code page other than UTF-8 is asked for the characters it lacks,
    // which it would otherwise give as look-alikes; UTF-8 lacks none.
    bool intoUtf8 = *toPage == CP_UTF8;
    BOOL usedDefault = FALSE;
    BOOL* lacking = intoUtf8 ? nullptr : &usedDefault;
    DWORD flags = intoUtf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int bytes = WideCharToMultiByte(*toPage, flags, wide.data(), length, nullptr, 0, nullptr, lacking);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(*toPage, flags, wide.data(), length, out.data(), bytes, nullptr, lacking);
    if (usedDefault)
        throw ETextConversion(TConversionFailure::NotHeld);
    return out;
}
