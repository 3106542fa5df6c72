#include "platform/StandardStreams.h"

#include "platform/ClosedStandardStreams.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

bool OutputClosedAtStart = false;

// The system's reason, or empty when every byte went out.
std::string WriteAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        ssize_t count = ::write(descriptor, text.data(), text.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::strerror(count < 0 ? errno : EIO);
        text.remove_prefix(static_cast<size_t>(count));
    }
    return {};
}

}

void PrepareStandardStreams()
{
    OutputClosedAtStart = FillClosedStandardStreams().Output;
    // A reader that goes away must not end a run halfway: the log stops,
    // the records are still written.
    std::signal(SIGPIPE, SIG_IGN);
    // A file size limit is a write failure to report, not a reason to die.
    std::signal(SIGXFSZ, SIG_IGN);
}

void WriteStandardError(std::string_view text)
{
    (void)WriteAll(STDERR_FILENO, text);
}

std::string WriteStandardOutput(std::string_view text)
{
    return WriteAll(STDOUT_FILENO, text);
}

std::string StandardOutputFailureAtStart()
{
    return OutputClosedAtStart ? std::strerror(EBADF) : std::string();
}

bool StandardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}
