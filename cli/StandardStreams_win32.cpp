#include "cli/StandardStreams.h"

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
}

void WriteStandardError(std::string_view text)
{
    (void)WriteAll(_fileno(stderr), text);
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
