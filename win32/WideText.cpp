#include "WideText.h"

#include "Win32Api.h"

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

std::string BytesFromWide(std::wstring_view text, UINT codePage)
{
    if (text.empty())
        return {};
    int size = static_cast<int>(text.size());
    int length = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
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
    return BytesFromWide(text, CP_ACP);
}

std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}
