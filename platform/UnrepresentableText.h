#pragma once

// A text that the system's 8-bit code page cannot hold: a value that would
// reach links.db with stand-ins for what it lacks. Raised on Windows, where
// values are kept in the ANSI code page; caught wherever values are taken.

#include <stdexcept>
#include <string>

// A text that the system's code page cannot hold.
class EUnrepresentableText : public std::runtime_error {
public:
    explicit EUnrepresentableText(unsigned codePage)
        : std::runtime_error("the system's code page " + std::to_string(codePage) + " cannot hold the text")
        , CodePage_(codePage)
    {
    }
    unsigned CodePage() const { return CodePage_; }

private:
    unsigned CodePage_;
};
