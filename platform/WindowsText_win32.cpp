#include "platform/WindowsText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

std::wstring WideFromBytes(std::string_view bytes, UINT codePage)
{
    if (bytes.empty())
        return {};
    int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
    return wide;
}

std::string BytesFromWide(std::wstring_view text, UINT codePage, DWORD flags = 0, BOOL* usedDefault = nullptr)
{
    if (text.empty())
        return {};
    int size = static_cast<int>(text.size());
    int length = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, usedDefault);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

struct TAnsiText {
    std::string Bytes;
    bool Complete; // no character became the default character
};

TAnsiText AnsiWithDefaultCharacters(std::wstring_view text)
{
    // UTF-8 holds every character and takes neither the flag nor the question.
    if (GetACP() == CP_UTF8)
        return { BytesFromWide(text, CP_UTF8), true };
    // Without the flag a character the code page lacks may become a look-alike
    // (an "a" for "ā" in code page 1252) and never counts as missing.
    BOOL usedDefault = FALSE;
    std::string bytes = BytesFromWide(text, CP_ACP, WC_NO_BEST_FIT_CHARS, &usedDefault);
    return { std::move(bytes), !usedDefault };
}

}

std::wstring WideFromUtf8(std::string_view text)
{
    return WideFromBytes(text, CP_UTF8);
}

std::string Utf8FromWide(std::wstring_view text)
{
    return BytesFromWide(text, CP_UTF8);
}

std::wstring WideFromAnsi(std::string_view bytes)
{
    return WideFromBytes(bytes, CP_ACP);
}

std::string AnsiFromWide(std::wstring_view text)
{
    TAnsiText ansi = AnsiWithDefaultCharacters(text);
    if (!ansi.Complete)
        throw EUnrepresentableText(GetACP());
    return std::move(ansi.Bytes);
}

std::string ShownAnsiFromWide(std::wstring_view text)
{
    return AnsiWithDefaultCharacters(text).Bytes;
}
