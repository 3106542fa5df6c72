/*
 * Each lookup that fails gives an empty string, and that emptiness moves DescribeWindowsError on
 * to its next source. Trimming comes before the last test, so a message of nothing but stops and
 * blanks also ends as the number.
 */
#include "platform/WindowsError.h"
#include "platform/Translation.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

std::string FormatSystemMessage(DWORD code, DWORD language)
{
    char* text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
            | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, code, language, reinterpret_cast<char*>(&text), 0, nullptr);
    // On failure the pointer stays null and the length is 0, which gives an empty string. The copy
    // must come before LocalFree, which releases the buffer the system allocated.
    std::string message(text ? text : "", length);
    LocalFree(text);
    return message;
}

// The messages end in a full stop and blanks; the posix reasons they stand
// beside have neither.
std::string WithoutTrailingStop(std::string message)
{
    while (!message.empty() && (message.back() == ' ' || message.back() == '.' || message.back() == '\r'
               || message.back() == '\n'))
        message.pop_back();
    return message;
}

}

std::string DescribeWindowsError(unsigned long code)
{
    std::string message = FormatSystemMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (message.empty())
        message = FormatSystemMessage(code, 0);
    message = WithoutTrailingStop(std::move(message));
    if (message.empty())
        return Substitute(_("system error %1"), { std::to_string(code) });
    return message;
}
