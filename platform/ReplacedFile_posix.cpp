#include "platform/ReplacedFile.h"

#include "platform/FileError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::string SystemReason()
{
    return std::strerror(errno);
}

// The target of a link, so that the link itself is not replaced by a file.
std::string FollowedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && ::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

mode_t ModeOfNewFile()
{
    // umask can only be read by setting it; the process has one thread.
    mode_t mask = ::umask(077);
    ::umask(mask);
    return 0666 & ~mask;
}

}

TReplacedFile::TReplacedFile(std::string path)
    : Path_(FollowedPath(path))
{
}

TReplacedFile::~TReplacedFile()
{
    if (Descriptor_ >= 0)
        ::close(Descriptor_);
    if (!Temporary_.empty())
        ::unlink(Temporary_.c_str());
}

std::string TReplacedFile::Create()
{
    size_t slash = Path_.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : Path_.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? Path_ : Path_.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        throw EFileError(TFileFailure::NotOpened, SystemReason(), temporary);
    Descriptor_ = descriptor;
    Temporary_ = temporary;
    // mkstemp makes it 0600: the old file's bits, or a new file's.
    struct stat old {};
    mode_t mode = ::stat(Path_.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777 : ModeOfNewFile();
    if (::fchmod(Descriptor_, mode) != 0)
        throw EFileError(TFileFailure::NotOpened, SystemReason(), Temporary_);
    return Temporary_;
}

void TReplacedFile::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(Descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw EFileError(TFileFailure::WriteFailed, written < 0 ? SystemReason() : std::strerror(ENOSPC));
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void TReplacedFile::Replace()
{
    // On the disk before the rename, so that a crash leaves the old or the new.
    if (::fsync(Descriptor_) != 0)
        throw EFileError(TFileFailure::WriteFailed, SystemReason());
    int descriptor = std::exchange(Descriptor_, -1);
    if (::close(descriptor) != 0)
        throw EFileError(TFileFailure::WriteFailed, SystemReason());
    if (::rename(Temporary_.c_str(), Path_.c_str()) != 0)
        throw EFileError(TFileFailure::WriteFailed, SystemReason());
    Temporary_.clear();
}
