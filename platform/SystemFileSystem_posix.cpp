/*
 * Classifies a path by what it leads to, and looks at the link itself only when following it
 * fails, so a link to a regular file counts as Regular.
 */
#include "platform/SystemFileSystem.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

TPathLook TSystemFileSystem::LookAtPath(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return { TPathKind::Folder, std::nullopt, {} };
        if (!S_ISREG(status.st_mode))
            return { TPathKind::Other, std::nullopt, {} };
        return { TPathKind::Regular,
            TFileIdentity { static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino) }, {} };
    }
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return {};
    char target[PATH_MAX];
    // readlink writes no terminating NUL, so the length bounds the text; a failure gives an empty
    // target.
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return { TPathKind::DanglingLink, std::nullopt, std::string(target, length > 0 ? size_t(length) : 0) };
}
