/*
 * Looks at a path with stat, which follows links, so a link to a regular file carries its target's
 * identity; lstat is asked only when that fails.
 */
#include "directory/SiteFiles.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

TPathLook LookAtPath(const std::string& path)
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
    // readlink writes no terminating null, so the length bounds the text; a failure leaves it
    // empty.
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return { TPathKind::DanglingLink, std::nullopt, std::string(target, length > 0 ? size_t(length) : 0) };
}

std::string PathInFolder(const std::string& folder, std::string_view name)
{
    // An empty folder gives the bare name, not a path from the root.
    if (folder.empty() || folder.ends_with('/'))
        return folder + std::string(name);
    return folder + "/" + std::string(name);
}
