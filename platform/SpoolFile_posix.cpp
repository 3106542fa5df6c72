/*
 * Creates the file under TMPDIR, or /tmp when that is unset or empty, and closes it.
 */
#include "platform/SpoolFile.h"

#include "platform/FileError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

std::string CreateSpoolFile()
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/quorvane-stdin-XXXXXX";
    // mkstemp makes it 0600, whatever the umask.
    int descriptor = ::mkstemp(path.data());
    if (descriptor < 0)
        throw EFileError(TFileFailure::NotOpened, std::strerror(errno), path);
    ::close(descriptor);
    // mkstemp has replaced the X's in place, so this names the real file.
    return path;
}
