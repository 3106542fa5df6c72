#include "AppendFile.h"

#include "Conversion.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void ThrowWriteFailed(int error)
{
    throw ELinkConversionError(TFailureKind::DbWriteFailed, std::strerror(error));
}

// Takes back the `count` bytes that the last writes ended with, the part of
// a line that did not fit, as long as nobody has appended after them.
void TakeBackTail(int descriptor, size_t count)
{
    off_t end = ::lseek(descriptor, 0, SEEK_CUR);
    struct stat status {};
    if (end < 0 || ::fstat(descriptor, &status) != 0 || status.st_size != end)
        return;
    (void)::ftruncate(descriptor, end - static_cast<off_t>(count));
}

}

struct TAppendFile::TNative {
    int Descriptor = -1;
};

TAppendFile::TAppendFile(std::unique_ptr<TNative> native)
    : Native_(std::move(native))
{
}

TAppendFile::~TAppendFile()
{
    if (Native_->Descriptor >= 0)
        ::close(Native_->Descriptor);
}

std::unique_ptr<TAppendFile> TAppendFile::Open(const std::string& path)
{
    // Read access only lets EndsInsideLine look at the last byte; a file
    // that may be written but not read is still appended to.
    int flags = O_APPEND | O_CREAT | O_CLOEXEC;
    int descriptor = ::open(path.c_str(), O_RDWR | flags, 0666);
    if (descriptor < 0 && errno == EACCES)
        descriptor = ::open(path.c_str(), O_WRONLY | flags, 0666);
    if (descriptor < 0)
        throw ELinkConversionError(TFailureKind::DbNotOpened, std::strerror(errno));
    return std::unique_ptr<TAppendFile>(new TAppendFile(std::make_unique<TNative>(TNative { descriptor })));
}

bool TAppendFile::EndsInsideLine()
{
    struct stat status {};
    if (::fstat(Native_->Descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return false;
    char last = 0;
    if (::pread(Native_->Descriptor, &last, 1, status.st_size - 1) != 1)
        return false;
    return last != '\n';
}

void TAppendFile::Append(std::string_view block)
{
    // One write takes the whole block but at a full disk or a file size
    // limit, where it stops short and the next write names the reason.
    size_t written = 0;
    while (written < block.size()) {
        ssize_t count = ::write(Native_->Descriptor, block.data() + written, block.size() - written);
        if (count > 0) {
            written += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        int error = count < 0 ? errno : EIO;
        TakeBackTail(Native_->Descriptor, written - WholeLinesLength(block.substr(0, written)));
        ThrowWriteFailed(error);
    }
}

void TAppendFile::Close()
{
    int descriptor = std::exchange(Native_->Descriptor, -1);
    if (::close(descriptor) != 0 && errno != EINTR)
        ThrowWriteFailed(errno);
}
