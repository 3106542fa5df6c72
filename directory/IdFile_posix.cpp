#include "directory/IdFile.h"

#include "directory/SiteError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void ThrowFailed(const std::string& path, const char* what, int error)
{
    throw ESiteError(path + ": cannot " + what + ": " + std::strerror(error));
}

void WriteAll(int descriptor, std::string_view text, const std::string& path)
{
    while (!text.empty()) {
        ssize_t count = ::write(descriptor, text.data(), text.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            ThrowFailed(path, "write", count < 0 ? errno : EIO);
        text.remove_prefix(static_cast<size_t>(count));
    }
}

}

// Whether the path still names the file open: another import may have
// renamed its new file over it before the lock was had.
bool StillAtPath(int descriptor, const std::string& path)
{
    struct stat open {}, named {};
    return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

struct TIdFile::TNative {
    std::string Path;
    int Descriptor = -1;
    bool Created = false;
    bool Replaced = false;

    ~TNative()
    {
        if (Descriptor < 0)
            return;
        struct stat status {};
        if (Created && !Replaced && ::fstat(Descriptor, &status) == 0 && status.st_size == 0
            && StillAtPath(Descriptor, Path))
            ::unlink(Path.c_str());
        // Closing the descriptor gives up the lock.
        ::close(Descriptor);
    }
};

TIdFile::TIdFile(std::unique_ptr<TNative> native)
    : Native_(std::move(native))
{
}

TIdFile::~TIdFile() = default;
TIdFile::TIdFile(TIdFile&&) noexcept = default;
TIdFile& TIdFile::operator=(TIdFile&&) noexcept = default;

std::optional<int64_t> PeekIdFile(const std::string& path)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0 && errno == ENOENT)
        return std::nullopt;
    if (descriptor < 0)
        ThrowFailed(path, "open", errno);
    char text[32];
    ssize_t count = ::pread(descriptor, text, sizeof text, 0);
    int error = errno;
    ::close(descriptor);
    if (count < 0)
        ThrowFailed(path, "read", error);
    return ParseIdFileText(std::string_view(text, static_cast<size_t>(count)), path);
}

TIdFile TIdFile::Lock(const std::string& path)
{
    for (;;) {
        auto native = std::make_unique<TNative>();
        native->Path = path;
        native->Descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (native->Descriptor < 0 && errno == ENOENT) {
            native->Descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
            native->Created = native->Descriptor >= 0;
            if (native->Descriptor < 0 && errno == EEXIST)
                continue;
        }
        if (native->Descriptor < 0)
            ThrowFailed(path, "open", errno);
        while (::flock(native->Descriptor, LOCK_EX) != 0) {
            if (errno != EINTR)
                ThrowFailed(path, "lock", errno);
        }
        if (StillAtPath(native->Descriptor, path))
            return TIdFile(std::move(native));
    }
}

std::optional<int64_t> TIdFile::Read() const
{
    char text[32];
    ssize_t count = ::pread(Native_->Descriptor, text, sizeof text, 0);
    if (count < 0)
        ThrowFailed(Native_->Path, "read", errno);
    return ParseIdFileText(std::string_view(text, static_cast<size_t>(count)), Native_->Path);
}

void TIdFile::Replace(int32_t lastId)
{
    const std::string& path = Native_->Path;
    mode_t mode = 0644;
    struct stat status {};
    if (::fstat(Native_->Descriptor, &status) == 0)
        mode = status.st_mode & 07777;
    std::string temporary = path + ".quorvane-XXXXXX";
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        ThrowFailed(temporary, "create", errno);
    try {
        WriteAll(descriptor, std::to_string(lastId), temporary);
        if (::fchmod(descriptor, mode) != 0)
            ThrowFailed(temporary, "set the permissions of", errno);
        if (::fsync(descriptor) != 0)
            ThrowFailed(temporary, "write", errno);
        if (::close(std::exchange(descriptor, -1)) != 0)
            ThrowFailed(temporary, "write", errno);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            ThrowFailed(path, "replace", errno);
        Native_->Replaced = true;
    } catch (...) {
        if (descriptor >= 0)
            ::close(descriptor);
        ::unlink(temporary.c_str());
        throw;
    }
}
