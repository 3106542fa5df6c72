#include "AppendFile.h"

#include "Conversion.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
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
    // Should the cut fail too, the tail stays: the run reports the failed
    // write either way.
    if (::ftruncate(descriptor, end - static_cast<off_t>(count)) != 0)
        return;
}

// Holds back the signals that end a process by default while a block is
// written: the kernel cuts a write short when such a signal arrives, which
// would leave part of a record behind. They take effect once the block is in.
// SIGKILL cannot be held back; a kill with it during a write may leave the
// start of a record at the end of the file.
class TTerminationSignalsHeld {
public:
    TTerminationSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ })
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &Previous_);
    }
    ~TTerminationSignalsHeld() { pthread_sigmask(SIG_SETMASK, &Previous_, nullptr); }
    TTerminationSignalsHeld(const TTerminationSignalsHeld&) = delete;
    TTerminationSignalsHeld& operator=(const TTerminationSignalsHeld&) = delete;

private:
    sigset_t Previous_;
};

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

namespace {

bool EndsInsideLine(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return false;
    char last = 0;
    if (::pread(descriptor, &last, 1, status.st_size - 1) != 1)
        return false;
    return last != '\n';
}

// Another Quorvane appending to the same file waits for this one's block, so
// a look at the end of the file never sees another's block half written.
class TTurnToAppend {
public:
    explicit TTurnToAppend(int descriptor)
        : Descriptor_(descriptor)
    {
        while (::flock(Descriptor_, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~TTurnToAppend() { ::flock(Descriptor_, LOCK_UN); }
    TTurnToAppend(const TTurnToAppend&) = delete;
    TTurnToAppend& operator=(const TTurnToAppend&) = delete;

private:
    int Descriptor_;
};

}

void TAppendFile::Append(std::string_view block, TBlockStart start)
{
    TTurnToAppend turn(Native_->Descriptor);
    std::string lineBreakFirst;
    if (start == TBlockStart::OnNewLine && EndsInsideLine(Native_->Descriptor)) {
        lineBreakFirst = "\r\n" + std::string(block);
        block = lineBreakFirst;
    }
    // One write takes the whole block but at a full disk or a file size
    // limit, where it stops short and the next write names the reason.
    TTerminationSignalsHeld held;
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
