#include "win32/WideText.h"

#include "win32/Win32Api.h"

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
    UINT codePage = GetACP();
    // UTF-8 holds every character and takes neither the flag nor the question.
    if (codePage == CP_UTF8)
        return BytesFromWide(text, CP_UTF8);
    // Without the flag a character the code page lacks may become a look-alike
    // (an "a" for "ā" in code page 1252) and never counts as missing.
    BOOL usedDefault = FALSE;
    std::string bytes = BytesFromWide(text, CP_ACP, WC_NO_BEST_FIT_CHARS, &usedDefault);
    if (usedDefault)
        throw EUnrepresentableAnsiText(codePage);
    return bytes;
}

std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}
