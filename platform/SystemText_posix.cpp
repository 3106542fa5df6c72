#include "platform/SystemText.h"

#include <clocale>
#include <langinfo.h>
#include <string_view>

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

// The system here knows no code page: text is bytes, taken and written as
// they are.
std::string SystemTextFromUtf8(std::string_view text, TMissingCharacter)
{
    return std::string(text);
}

std::string SystemTextEncodingName()
{
    // The locale's encoding, as the terminal's text comes in it.
    std::setlocale(LC_CTYPE, "");
    std::string codeset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, "C");
    return codeset;
}

std::string SystemCharset()
{
    return SystemTextEncodingName();
}
