#include "platform/SystemFileSystem.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A time of the file system, which goes by the wall clock, on the steady
// clock that the waits measure.
std::chrono::steady_clock::time_point OnTheSteadyClock(const timespec& time)
{
    using namespace std::chrono;
    const auto wall = system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(time.tv_sec) + nanoseconds(time.tv_nsec)));
    return steady_clock::now() - duration_cast<steady_clock::duration>(system_clock::now() - wall);
}

}

TPathLook TSystemFileSystem::LookAtPath(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return { TPathKind::Folder, std::nullopt, {} };
        if (!S_ISREG(status.st_mode))
            return { TPathKind::Other, std::nullopt, {} };
        return { TPathKind::Regular,
            TFileIdentity { static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino) }, {},
            OnTheSteadyClock(status.st_mtim), static_cast<uint64_t>(status.st_size) };
    }
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return {};
    char target[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return { TPathKind::DanglingLink, std::nullopt, std::string(target, length > 0 ? size_t(length) : 0) };
}

std::optional<uint64_t> TSystemFileSystem::FreeSpace(const std::string& path)
{
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0) {
        // A file still missing goes into its folder.
        size_t slash = path.find_last_of('/');
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        if (errno != ENOENT || ::statvfs(folder.c_str(), &status) != 0)
            return std::nullopt;
    }
    return static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
}
