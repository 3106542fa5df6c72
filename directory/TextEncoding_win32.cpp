/*
 * Conversion goes by way of UTF-16: strict decoding from the source encoding, then encoding into
 * the target, each step called once to measure and once to fill. A text staying in its own
 * encoding stops after decoding, which has then served as its check.
 */
#include "directory/TextEncoding.h"

#include "platform/Translation.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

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
