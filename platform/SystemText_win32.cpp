#include "platform/SystemText.h"

#include "platform/Translation.h"

#include "platform/WindowsText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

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
        arguments.push_back(Utf8FromWide(wide[n]));
    LocalFree(wide);
    return arguments;
}

std::string SystemTextFromUtf8(std::string_view text, TMissingCharacter missing)
{
    std::wstring wide = WideFromUtf8(text);
    if (missing == TMissingCharacter::Replace)
        return ShownAnsiFromWide(wide);
    return AnsiFromWide(wide);
}

std::string SystemCharset()
{
    UINT codePage = GetACP();
    return codePage == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(codePage);
}

std::string SystemTextEncodingName()
{
    return Substitute(_("code page %1"), { std::to_string(GetACP()) });
}
