#include "cli/SystemText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

namespace {

std::wstring WideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string BytesFromWide(std::wstring_view text, UINT codePage, DWORD flags, BOOL* usedDefault)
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

std::vector<std::string> ProgramArguments(int, char**)
{
    // The C run time's argv has been through the ANSI code page already,
    // which turns what it lacks into look-alikes and question marks.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return {};
    std::vector<std::string> arguments;
    for (int n = 1; n < count; ++n)
        arguments.push_back(BytesFromWide(wide[n], CP_UTF8, 0, nullptr));
    LocalFree(wide);
    return arguments;
}

std::string SystemTextFromUtf8(std::string_view text, TMissingCharacter missing)
{
    std::wstring wide = WideFromUtf8(text);
    UINT codePage = GetACP();
    // UTF-8 holds every character and takes neither the flag nor the question.
    if (codePage == CP_UTF8)
        return BytesFromWide(wide, CP_UTF8, 0, nullptr);
    // Without the flag a character the code page lacks may become a look-alike
    // (an "a" for "ā" in code page 1252) and never counts as missing.
    BOOL usedDefault = FALSE;
    std::string system = BytesFromWide(wide, CP_ACP, WC_NO_BEST_FIT_CHARS, &usedDefault);
    if (usedDefault && missing == TMissingCharacter::Refuse)
        throw EUnrepresentableText(codePage);
    return system;
}
