#include "platform/AppendFile.h"

#include "platform/BlockWrite.h"
#include "platform/FileError.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void ThrowNotOpened(std::string reason)
{
    throw EFileError(TFileFailure::NotOpened, std::move(reason));
}

[[noreturn]] void ThrowWriteFailed(int error)
{
    throw EFileError(TFileFailure::WriteFailed, std::strerror(error));
}

constexpr const char* NotRegularReason = N_("not a regular file (a FIFO, socket or device)");

// A directory keeps the system's own words for it.
[[noreturn]] void ThrowNotRegular(mode_t mode)
{
    ThrowNotOpened(S_ISDIR(mode) ? std::strerror(EISDIR) : _(NotRegularReason));
}

struct TOpened {
    int Descriptor = -1; // -1: the file is missing
    bool Readable = false;
    bool Created = false;
};

int OpenWith(const std::string& path, int flags)
{
    // No blocking at the open of a FIFO put in the file's place after the
    // look at its kind; the descriptor is refused right after.
    return ::open(path.c_str(), flags | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
}

// Read access only lets the writer look at the last byte and at the record
// numbers; a file that may be written but not read is opened write-only.
TOpened OpenAppending(const std::string& path, TMissingFile missing)
{
    for (;;) {
        int descriptor = OpenWith(path, O_RDWR);
        if (descriptor >= 0)
            return { descriptor, true, false };
        if (errno == EACCES && (descriptor = OpenWith(path, O_WRONLY)) >= 0)
            return { descriptor, false, false };
        if (errno != ENOENT)
            ThrowNotOpened(std::strerror(errno));
        if (missing == TMissingFile::LeaveMissing)
            return {};
        // Exclusive, so that this object knows the file is its own to remove
        // should it stay empty; another process creating it first means a
        // second look.
        descriptor = OpenWith(path, O_RDWR | O_CREAT | O_EXCL);
        if (descriptor >= 0)
            return { descriptor, true, true };
        if (errno != EEXIST)
            ThrowNotOpened(std::strerror(errno));
    }
}

// Refuses what is no regular file before it is opened, so that opening a
// device has no effect of its own, and again once open.
TOpened OpenRegularFile(const std::string& path, TMissingFile missing)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        ThrowNotRegular(status.st_mode);
    TOpened opened = OpenAppending(path, missing);
    if (opened.Descriptor < 0)
        return opened;
    if (::fstat(opened.Descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(opened.Descriptor);
        ThrowNotRegular(status.st_mode);
    }
    ::fcntl(opened.Descriptor, F_SETFL, ::fcntl(opened.Descriptor, F_GETFL) & ~O_NONBLOCK);
    if (!opened.Readable && status.st_size > 0) {
        ::close(opened.Descriptor);
        throw EFileError(TFileFailure::EndUnreadable, std::strerror(EACCES));
    }
    return opened;
}

// Holds back every signal that can be held while a block is written: the
// kernel cuts a write short when a fatal signal arrives, which would leave
// part of a record behind. They take effect once the block is in. Only
// regular files are written, where a write never waits for a reader, so
// holding them cannot make the process unkillable. SIGKILL and SIGSTOP
// cannot be held back; a kill with SIGKILL during a write may leave the
// start of a record at the end of the file.
class TSignalsHeld {
public:
    TSignalsHeld()
    {
        sigset_t held;
        sigfillset(&held);
        pthread_sigmask(SIG_BLOCK, &held, &Previous_);
    }
    ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &Previous_, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t Previous_;
};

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

// The file's bytes from its start up to its size at the moment of the call.
class TFileContents final : public TByteSource {
public:
    explicit TFileContents(int descriptor)
        : Descriptor_(descriptor)
    {
        struct stat status {};
        if (::fstat(descriptor, &status) != 0)
            throw EFileError(TFileFailure::ReadFailed, std::strerror(errno));
        End_ = status.st_size;
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        size_t wanted = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(capacity), End_ - Position_));
        while (wanted > 0) {
            ssize_t count = ::pread(Descriptor_, buffer, wanted, Position_);
            if (count > 0) {
                Position_ += count;
                return static_cast<size_t>(count);
            }
            if (count == 0)
                throw EFileError(TFileFailure::ReadFailed, _("the file was cut short while it was read"));
            if (errno != EINTR)
                throw EFileError(TFileFailure::ReadFailed, std::strerror(errno));
        }
        return 0;
    }

private:
    int Descriptor_;
    off_t Position_ = 0;
    off_t End_ = 0;
};

}

struct TAppendFile::TNative {
    std::string Path;
    TTurns Turns;
    TOpened File;
    bool TurnHeld = false;
    // A file opened anew in the place of one removed meanwhile is looked at
    // for its last line break like a first block.
    bool LineEndToCheck = false;
    uint64_t BytesAppended = 0;
    // The file's length when the turn for the whole use was taken.
    off_t LengthAtTurn = 0;

    ~TNative()
    {
        if (File.Descriptor >= 0)
            ::close(File.Descriptor);
    }

    // Whether the path still names the file this object has open: another
    // Quorvane may have removed it, when it had created it and left it empty.
    bool StillAtPath() const
    {
        struct stat open {}, named {};
        return ::fstat(File.Descriptor, &open) == 0 && open.st_nlink > 0 && ::stat(Path.c_str(), &named) == 0
            && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
    }

    // Takes the writers' lock on the file that the path names. When the path
    // names another file by now, one that this object has not written to is
    // opened anew (another Quorvane removed it, having created it and left it
    // empty). A file it has written to no Quorvane removes; whether another
    // program replaced it is looked at once, at Close, not at every block.
    void TakeTurn()
    {
        for (;;) {
            while (::flock(File.Descriptor, LOCK_EX) != 0) {
                if (errno != EINTR)
                    ThrowNotOpened(std::strerror(errno));
            }
            if (BytesAppended > 0 || StillAtPath()) {
                TurnHeld = true;
                struct stat status {};
                if (BytesAppended == 0 && ::fstat(File.Descriptor, &status) == 0)
                    LengthAtTurn = status.st_size;
                return;
            }
            ::close(std::exchange(File.Descriptor, -1));
            File = OpenRegularFile(Path, TMissingFile::Create);
            LineEndToCheck = true;
        }
    }

    // Another file at the path after this object wrote to its own: a program
    // renamed a new file over it (a directory's page build does), and the
    // records went with the old one. The writers' lock keeps off Quorvane's
    // writers only.
    void ThrowIfReplaced() const
    {
        if (BytesAppended > 0 && !StillAtPath())
            throw EFileError(TFileFailure::Replaced, {});
    }

    void GiveUpTurn()
    {
        if (std::exchange(TurnHeld, false))
            ::flock(File.Descriptor, LOCK_UN);
    }

    bool EndsInsideLine() const
    {
        struct stat status {};
        if (::fstat(File.Descriptor, &status) != 0)
            throw EFileError(TFileFailure::EndUnreadable, std::strerror(errno));
        if (status.st_size == 0)
            return false;
        if (!File.Readable)
            throw EFileError(TFileFailure::EndUnreadable, std::strerror(EACCES));
        char last = 0;
        ssize_t count = ::pread(File.Descriptor, &last, 1, status.st_size - 1);
        if (count != 1)
            throw EFileError(TFileFailure::EndUnreadable, std::strerror(count < 0 ? errno : EIO));
        return last != '\n';
    }

    // Writes the whole block but at a full disk or a file size limit, where a
    // write stops short and the next names the reason; what stays is whole
    // lines only.
    void Write(std::string_view block, size_t lineBreakLength)
    {
        TSignalsHeld held;
        size_t written = 0;
        while (written < block.size()) {
            ssize_t count = ::write(File.Descriptor, block.data() + written, block.size() - written);
            if (count > 0) {
                written += static_cast<size_t>(count);
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            int error = count < 0 ? errno : EIO;
            size_t kept = WholeLinesLength(block.substr(0, written));
            TakeBackTail(File.Descriptor, written - kept);
            BytesAppended += kept > lineBreakLength ? kept - lineBreakLength : 0;
            ThrowWriteFailed(error);
        }
        BytesAppended += block.size() - lineBreakLength;
    }

    // Removes the file this object created, when it is still empty, holding
    // the lock so that no other Quorvane writes to it meanwhile.
    void RemoveIfCreatedAndEmpty()
    {
        if (!File.Created || BytesAppended > 0)
            return;
        if (!TurnHeld)
            while (::flock(File.Descriptor, LOCK_EX) != 0 && errno == EINTR) { }
        struct stat status {};
        if (::fstat(File.Descriptor, &status) == 0 && status.st_size == 0 && StillAtPath())
            ::unlink(Path.c_str());
    }
};

TAppendFile::TAppendFile(std::unique_ptr<TNative> native)
    : Native_(std::move(native))
{
}

TAppendFile::~TAppendFile() = default;

std::unique_ptr<TAppendFile> TAppendFile::Open(const std::string& path, TMissingFile missing, TTurns turns)
{
    TOpened file = OpenRegularFile(path, missing);
    if (file.Descriptor < 0)
        return nullptr;
    // Built in place: a copy would close the file as it went.
    std::unique_ptr<TNative> native(new TNative { path, turns, file });
    if (turns == TTurns::WholeUse)
        native->TakeTurn();
    return std::unique_ptr<TAppendFile>(new TAppendFile(std::move(native)));
}

void TAppendFile::Append(std::string_view block, TBlockStart start)
{
    TNative& native = *Native_;
    if (native.Turns == TTurns::PerBlock)
        native.TakeTurn();
    struct TTurnEnd {
        TNative& Native;
        ~TTurnEnd()
        {
            if (Native.Turns == TTurns::PerBlock)
                Native.GiveUpTurn();
        }
    } turnEnd { native };

    WriteBlock(native, block, start);
}

void TAppendFile::Close()
{
    // What was written must still be links.db when the run reports it.
    Native_->ThrowIfReplaced();
    Native_->RemoveIfCreatedAndEmpty();
    Native_->TurnHeld = false;
    int descriptor = std::exchange(Native_->File.Descriptor, -1);
    // Closing the descriptor gives up the lock.
    if (::close(descriptor) != 0 && errno != EINTR)
        ThrowWriteFailed(errno);
}

void TAppendFile::TakeBackAll()
{
    TNative& native = *Native_;
    if (native.Turns != TTurns::WholeUse)
        throw std::logic_error("TakeBackAll needs the turn for the whole use");
    TSignalsHeld held;
    if (::ftruncate(native.File.Descriptor, native.LengthAtTurn) != 0)
        ThrowWriteFailed(errno);
    native.BytesAppended = 0;
}

uint64_t TAppendFile::BytesAppended() const
{
    return Native_->BytesAppended;
}

std::unique_ptr<TByteSource> TAppendFile::ReadFromStart()
{
    return std::make_unique<TFileContents>(Native_->File.Descriptor);
}

std::optional<TFileIdentity> TAppendFile::Identity() const
{
    struct stat status {};
    if (::fstat(Native_->File.Descriptor, &status) != 0)
        return std::nullopt;
    return TFileIdentity { static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino) };
}
