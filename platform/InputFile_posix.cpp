/*
 * Reads a file or standard input through one POSIX descriptor held by the object. Both ways of
 * opening a path check the descriptor with fstat before an object exists, and pass on the size a
 * regular file had at that moment. Read adds up what it delivers and holds the total against that
 * size when the data ends.
 */
#include "platform/InputFile.h"

#include "platform/FileError.h"
#include "platform/Translation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct TInputFile::TNative {
    int Descriptor = -1;
    // False for standard input, which the destructor must leave open for the rest of the process.
    bool OwnsDescriptor = true;
    // A regular file's size when it was opened, and what has been read: a
    // file that ends before its size was cut while it was read, which must
    // not pass for the end of the list.
    off_t SizeAtOpen = -1;
    off_t BytesRead = 0;
};

TInputFile::TInputFile(std::unique_ptr<TNative> native)
    : Native_(std::move(native))
{
}

TInputFile::~TInputFile()
{
    if (Native_->OwnsDescriptor)
        ::close(Native_->Descriptor);
}

std::unique_ptr<TInputFile> TInputFile::Open(const std::string& path)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw EFileError(TFileFailure::NotOpened, std::strerror(errno));
    // Zeroed, so that if fstat fails the mode matches no file type and the size below becomes -1.
    struct stat status {};
    // open accepts a directory for reading, so it has to be refused here.
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        throw EFileError(TFileFailure::NotOpened, std::strerror(EISDIR));
    }
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    // With -1 the check for a cut file in Read can never hold, as BytesRead starts at 0; a pipe or
    // device has no size to compare.
    off_t size = S_ISREG(status.st_mode) ? status.st_size : -1;
    return std::unique_ptr<TInputFile>(new TInputFile(std::make_unique<TNative>(TNative { descriptor, true, size })));
}

std::unique_ptr<TInputFile> TInputFile::OpenRegular(const std::string& path)
{
    // Non-blocking, so that a FIFO put at the path does not hold the open
    // until a writer comes; it is refused right after.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        throw EFileError(TFileFailure::NotOpened, std::strerror(errno));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw EFileError(TFileFailure::NotOpened,
            S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : _("not a regular file (a FIFO, socket or device)"));
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::unique_ptr<TInputFile>(
        new TInputFile(std::make_unique<TNative>(TNative { descriptor, true, status.st_size })));
}

std::unique_ptr<TInputFile> TInputFile::StandardInput()
{
    return std::unique_ptr<TInputFile>(new TInputFile(std::make_unique<TNative>(TNative { STDIN_FILENO, false })));
}

std::optional<TFileIdentity> TInputFile::Identity() const
{
    struct stat status {};
    // Asks the open descriptor, not the path, so a later rename does not change the answer.
    if (::fstat(Native_->Descriptor, &status) != 0)
        return std::nullopt;
    return TFileIdentity { static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino) };
}

size_t TInputFile::Read(char* buffer, size_t capacity)
{
    for (;;) {
        ssize_t count = ::read(Native_->Descriptor, buffer, capacity);
        if (count > 0) {
            Native_->BytesRead += count;
            return static_cast<size_t>(count);
        }
        // With 100 bytes at opening and 60 read so far, an end here throws; a file that has grown
        // to 120 is read to its new end.
        if (count == 0 && Native_->BytesRead < Native_->SizeAtOpen)
            throw EFileError(TFileFailure::ReadFailed, _("the file was cut short while it was read"));
        if (count == 0)
            return 0;
        // A signal that interrupts the call before any byte arrives only leads to another try.
        if (errno != EINTR)
            throw EFileError(TFileFailure::ReadFailed, std::strerror(errno));
    }
}
