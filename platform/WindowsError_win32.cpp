#include "platform/WindowsError.h"
#include "platform/Translation.h"
#include "platform/WindowsText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

std::wstring FormatSystemMessage(DWORD code, DWORD language)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
            | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    LocalFree(text);
    return message;
}

// The messages end in a full stop and blanks; the posix reasons they stand
// beside have neither.
std::wstring WithoutTrailingStop(std::wstring message)
{
    while (!message.empty() && (message.back() == L' ' || message.back() == L'.' || message.back() == L'\r'
               || message.back() == L'\n'))
        message.pop_back();
    return message;
}

// In the ANSI code page of the messages around it; empty where the code
// page cannot show it whole.
std::string InAnsiCodePage(const std::wstring& message)
{
    try {
        return AnsiFromWide(message);
    } catch (const EUnrepresentableText&) {
        return {};
    }
}

}

// Language 0 is the system's own search: the thread's language, the user's,
// the system's, then US English. A Korean reason on a code page without
// Hangul would be question marks: those messages are English, and so is
// their reason.
std::string DescribeWindowsError(unsigned long code)
{
    std::string message = InAnsiCodePage(WithoutTrailingStop(FormatSystemMessage(code, 0)));
    if (message.empty())
        message = InAnsiCodePage(
            WithoutTrailingStop(FormatSystemMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))));
    if (message.empty())
        return Substitute(_("system error %1"), { std::to_string(code) });
    return message;
}
