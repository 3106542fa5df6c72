#pragma once

// The options of quorvane-convert, parsed GNU style: "--start 41",
// "--start=41", "-n 41" and "-n41" alike, short flags bundled, "--" ending
// the options and "-" naming standard input. Values are the arguments in the
// system's code page (SystemTextFromUtf8); one it cannot hold is a usage
// error, not a value with stand-ins for what it lacks.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TCommandAction { Convert, Check, ShowHelp, ShowVersion };

struct TCommandLine {
    TCommandAction Action = TCommandAction::Convert;
    std::optional<std::string> StartNumber;
    std::string EntryDate;
    std::string Category;
    std::string ContactName;
    std::string ContactEmail;
    std::string LinksDbPath;
    std::string InputPath;
    bool Quiet = false;
};

// The arguments after the program's name, as ProgramArguments gives them.
// The values a conversion writes and the arguments lack are the window's
// start texts; other actions get none. Throws EUsageError.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
