#include "platform/SpoolFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

std::string CreateSpoolFile()
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/quorvane-stdin-XXXXXX";
    // mkstemp makes it 0600, whatever the umask.
    int descriptor = ::mkstemp(path.data());
    if (descriptor < 0)
        throw std::runtime_error(path + ": cannot keep standard input for the two readings: " + std::strerror(errno));
    ::close(descriptor);
    return path;
}
