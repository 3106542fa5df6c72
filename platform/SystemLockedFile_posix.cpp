#include "platform/SystemLockedFile.h"

#include "platform/FileError.h"
#include "platform/Translation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void ThrowFailed(TFileFailure failure, int error)
{
    throw EFileError(failure, std::strerror(error));
}

// Whether the path still names the file open: another program may have
// removed the empty file it had created before the lock was had.
bool StillAtPath(int descriptor, const std::string& path)
{
    struct stat open {}, named {};
    return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

// Opens without waiting (a FIFO put at the path meanwhile is refused right
// after) and refuses what is no regular file.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0)
{
    int descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (descriptor < 0)
        return descriptor;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw EFileError(TFileFailure::NotRegular, _("not a regular file (a FIFO, socket or device)"));
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

std::string TextOf(int descriptor, size_t limit)
{
    std::string text(limit, '\0');
    size_t filled = 0;
    while (filled < text.size()) {
        ssize_t count = ::pread(descriptor, text.data() + filled, text.size() - filled, static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowFailed(TFileFailure::ReadFailed, errno);
        if (count == 0)
            break;
        filled += static_cast<size_t>(count);
    }
    text.resize(filled);
    return text;
}

}

struct TSystemLockedFile::TNative {
    std::string Path;
    int Descriptor = -1;
    bool Created = false;
    bool Written = false;

    ~TNative()
    {
        if (Descriptor < 0)
            return;
        struct stat status {};
        if (Created && !Written && ::fstat(Descriptor, &status) == 0 && status.st_size == 0
            && StillAtPath(Descriptor, Path))
            ::unlink(Path.c_str());
        // Closing the descriptor gives up the lock.
        ::close(Descriptor);
    }
};

TSystemLockedFile::TSystemLockedFile(std::unique_ptr<TNative> native)
    : Native_(std::move(native))
{
}

TSystemLockedFile::~TSystemLockedFile() = default;

std::optional<std::string> TSystemLockedFile::Peek(const std::string& path, size_t limit)
{
    int descriptor = OpenRegular(path, O_RDONLY);
    if (descriptor < 0 && errno == ENOENT)
        return std::nullopt;
    if (descriptor < 0)
        ThrowFailed(TFileFailure::NotOpened, errno);
    struct TClose {
        int Descriptor;
        ~TClose() { ::close(Descriptor); }
    } close { descriptor };
    return TextOf(descriptor, limit);
}

namespace {

// A new id file belongs to the directory, not to whoever ran the import:
// the directory's scripts, run by the web server, must go on writing it.
// Where the system lets no owner be given (a process that is not root), the
// file stays the process's own.
void TakeOwnerAndModeOf(int descriptor, const std::string& model)
{
    struct stat status {};
    if (::stat(model.c_str(), &status) != 0) {
        size_t slash = model.find_last_of('/');
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : model.substr(0, slash);
        if (::stat(folder.c_str(), &status) != 0)
            return;
    }
    if (::fchown(descriptor, status.st_uid, status.st_gid) != 0) {
        // Not root: the file stays the process's own, with the mode below.
    }
    if (::fchmod(descriptor, status.st_mode & 0666) != 0) {
        // The mode the file was created with stays.
    }
}

}

std::unique_ptr<TLockedFile> TSystemLockedFile::Lock(const std::string& path, const std::string& createdLike)
{
    for (;;) {
        auto native = std::make_unique<TNative>();
        native->Path = path;
        native->Descriptor = OpenRegular(path, O_RDWR);
        if (native->Descriptor < 0 && errno == ENOENT) {
            native->Descriptor = OpenRegular(path, O_RDWR | O_CREAT | O_EXCL, 0644);
            native->Created = native->Descriptor >= 0;
            if (native->Descriptor < 0 && errno == EEXIST)
                continue;
            if (native->Created)
                TakeOwnerAndModeOf(native->Descriptor, createdLike);
        }
        if (native->Descriptor < 0)
            ThrowFailed(TFileFailure::NotOpened, errno);
        while (::flock(native->Descriptor, LOCK_EX) != 0) {
            if (errno != EINTR)
                ThrowFailed(TFileFailure::NotLocked, errno);
        }
        if (StillAtPath(native->Descriptor, path))
            return std::unique_ptr<TLockedFile>(new TSystemLockedFile(std::move(native)));
    }
}

std::string TSystemLockedFile::ReadFromStart(size_t limit)
{
    return TextOf(Native_->Descriptor, limit);
}

// In place, as the directory writes it, but without its cut to nothing
// first: the caller writes no shorter text than the old, so a reader that
// takes no lock sees the old text or the new one.
void TSystemLockedFile::WriteFromStart(std::string_view text)
{
    ssize_t count = 0;
    do
        count = ::pwrite(Native_->Descriptor, text.data(), text.size(), 0);
    while (count < 0 && errno == EINTR);
    if (count != static_cast<ssize_t>(text.size()))
        ThrowFailed(TFileFailure::WriteFailed, count < 0 ? errno : EIO);
    Native_->Written = true;
    if (::fsync(Native_->Descriptor) != 0)
        ThrowFailed(TFileFailure::WriteFailed, errno);
}

void TSystemLockedFile::Replace(std::string_view text)
{
    WriteFromStart(text);
    if (::ftruncate(Native_->Descriptor, static_cast<off_t>(text.size())) != 0 || ::fsync(Native_->Descriptor) != 0)
        ThrowFailed(TFileFailure::WriteFailed, errno);
}
