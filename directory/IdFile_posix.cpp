#include "directory/IdFile.h"

#include "directory/SiteError.h"
#include "directory/SiteFiles.h"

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
    throw ESiteFileError(path + ": cannot " + what + ": " + std::strerror(error));
}

// Whether the path still names the file open: another import may have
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
        throw ESiteFileError(path + ": not a regular file (a FIFO, socket or device)");
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

std::string TextOf(int descriptor, const std::string& path)
{
    std::string text(LongestIdFileText + 1, '\0');
    size_t filled = 0;
    while (filled < text.size()) {
        ssize_t count = ::pread(descriptor, text.data() + filled, text.size() - filled, static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowFailed(path, "read", errno);
        if (count == 0)
            break;
        filled += static_cast<size_t>(count);
    }
    text.resize(filled);
    RefuseLongIdFileText(text, path);
    return text;
}

}

struct TIdFile::TNative {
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

TIdFile::TIdFile(std::unique_ptr<TNative> native)
    : Native_(std::move(native))
{
}

TIdFile::~TIdFile() = default;
TIdFile::TIdFile(TIdFile&&) noexcept = default;
TIdFile& TIdFile::operator=(TIdFile&&) noexcept = default;

const std::string& TIdFile::Path() const
{
    return Native_->Path;
}

std::optional<int64_t> PeekIdFile(const std::string& path)
{
    RefuseUnlessRegularOrMissing(path);
    int descriptor = OpenRegular(path, O_RDONLY);
    if (descriptor < 0 && errno == ENOENT)
        return std::nullopt;
    if (descriptor < 0)
        ThrowFailed(path, "open", errno);
    struct TClose {
        int Descriptor;
        ~TClose() { ::close(Descriptor); }
    } close { descriptor };
    return ParseIdFileText(TextOf(descriptor, path), path);
}

TIdFile TIdFile::Lock(const std::string& path)
{
    RefuseUnlessRegularOrMissing(path);
    for (;;) {
        auto native = std::make_unique<TNative>();
        native->Path = path;
        native->Descriptor = OpenRegular(path, O_RDWR);
        if (native->Descriptor < 0 && errno == ENOENT) {
            native->Descriptor = OpenRegular(path, O_RDWR | O_CREAT | O_EXCL, 0644);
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

std::string TIdFile::Text() const
{
    return TextOf(Native_->Descriptor, Native_->Path);
}

// In place, as the directory writes it, but without its cut to nothing
// first: the new text is never shorter than the old number, so a reader
// that takes no lock sees the old number or the new one.
void TIdFile::WriteFromStart(const std::string& text)
{
    ssize_t count = 0;
    do
        count = ::pwrite(Native_->Descriptor, text.data(), text.size(), 0);
    while (count < 0 && errno == EINTR);
    if (count != static_cast<ssize_t>(text.size()))
        ThrowFailed(Native_->Path, "write", count < 0 ? errno : EIO);
    Native_->Written = true;
    if (::fsync(Native_->Descriptor) != 0)
        ThrowFailed(Native_->Path, "write", errno);
}
