#include "platform/StandardStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace {

// The system's reason, or empty when every byte went out.
std::string WriteAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        unsigned int piece = static_cast<unsigned int>(std::min<size_t>(text.size(), 1u << 30));
        int count = _write(descriptor, text.data(), piece);
        if (count <= 0)
            return std::strerror(count < 0 ? errno : EIO);
        text.remove_prefix(static_cast<size_t>(count));
    }
    return {};
}

}

void PrepareStandardStreams()
{
    // The log carries the input's bytes, which must reach the output
    // unchanged: no LF may grow a CR on the way.
    _setmode(_fileno(stdout), _O_BINARY);
    // Messages are in the ANSI code page already. Text mode would take each
    // byte for a character of the C locale on its way to a console, and
    // show Korean as Latin-1 mojibake.
    _setmode(_fileno(stderr), _O_BINARY);
}

// With the CR that Windows programs end their lines in, as text mode added it.
void WriteStandardError(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    (void)WriteAll(_fileno(stderr), lines);
}

std::string WriteStandardOutput(std::string_view text)
{
    return WriteAll(_fileno(stdout), text);
}

std::string StandardOutputFailureAtStart()
{
    return {};
}

bool StandardOutputIsTerminal()
{
    return _isatty(_fileno(stdout)) != 0;
}
