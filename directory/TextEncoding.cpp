#include "directory/TextEncoding.h"

#include <algorithm>
#include <memory>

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
    // whole file that is valid UTF-8 is taken to be UTF-8.
    std::string data;
    auto buffer = std::make_unique_for_overwrite<char[]>(64 * 1024);
    while (size_t count = source.Read(buffer.get(), 64 * 1024))
        data.append(buffer.get(), count);
    if (std::all_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::nullopt;
    try {
        ConvertText(data, TEncoding::Utf8, TEncoding::Utf8);
        return TEncoding::Utf8;
    } catch (const ETextNotConverted&) {
        return TEncoding::Cp949;
    }
}
