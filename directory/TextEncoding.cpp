#include "directory/TextEncoding.h"

#include "conversion/DataLines.h"

#include <algorithm>

std::optional<TEncoding> EncodingNamed(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    if (folded == "utf-8" || folded == "utf8")
        return TEncoding::Utf8;
    if (folded == "cp949")
        return TEncoding::Cp949;
    return std::nullopt;
}

std::string_view NameOf(TEncoding encoding)
{
    return encoding == TEncoding::Utf8 ? "utf-8" : "cp949";
}

std::optional<TEncoding> DetectEncoding(TByteSource& source)
{
    // Valid UTF-8 is seldom valid by chance in code page 949's text, so a
    // file whose every line is valid UTF-8 is taken to be UTF-8. An LF is
    // part of no character in either, so lines are checked one by one and
    // the file is never held whole.
    TDataLines lines(source);
    std::optional<TEncoding> found;
    std::string_view line;
    while (lines.ReadLine(line)) {
        if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            continue;
        try {
            ConvertText(line, TEncoding::Utf8, TEncoding::Utf8);
            found = TEncoding::Utf8;
        } catch (const ETextNotConverted&) {
            return TEncoding::Cp949;
        }
    }
    return found;
}
