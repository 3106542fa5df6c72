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

// Takes back the `count` bytes that the last write ended with, as long as
// nobody has appended after them; otherwise they must stay.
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
    bool lastWriteMadeProgress = true;
    while (!block.empty()) {
        ssize_t count = ::write(Native_->Descriptor, block.data(), block.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ThrowWriteFailed(errno);
        size_t written = static_cast<size_t>(count);
        if (written == block.size())
            return;
        // A full disk or a file size limit cuts a write short: keep only the
        // whole lines of it and try the rest, which then reports the reason.
        size_t whole = WholeLinesLength(block.substr(0, written));
        if (whole < written)
            TakeBackTail(Native_->Descriptor, written - whole);
        if (whole == 0 && !lastWriteMadeProgress)
            ThrowWriteFailed(ENOSPC);
        lastWriteMadeProgress = whole > 0;
        block.remove_prefix(whole);
    }
}

void TAppendFile::Close()
{
    int descriptor = std::exchange(Native_->Descriptor, -1);
    if (::close(descriptor) != 0 && errno != EINTR)
        ThrowWriteFailed(errno);
}
