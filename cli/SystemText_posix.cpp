#include "cli/SystemText.h"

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
