#include "platform/AppendFile.h"

#include "platform/BlockWrite.h"
#include "platform/FileError.h"
#include "platform/WindowsError.h"
#include "platform/WindowsFile.h"
#include "platform/Translation.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr DWORD SharedWithEveryone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void ThrowNotOpened(DWORD error)
{
    throw EFileError(TFileFailure::NotOpened, DescribeWindowsError(error));
}

[[noreturn]] void ThrowWriteFailed(DWORD error)
{
    throw EFileError(TFileFailure::WriteFailed, DescribeWindowsError(error));
}

struct TOpened {
    HANDLE Handle = INVALID_HANDLE_VALUE; // INVALID_HANDLE_VALUE: the file is missing
    bool Readable = false;
    bool Created = false;
};

// Without FILE_WRITE_DATA every write goes to the end of the file as it is
// at that moment. DELETE lets a file this object created be removed again.
HANDLE OpenWith(const std::wstring& path, DWORD access, DWORD disposition)
{
    return CreateFileW(path.c_str(), access | FILE_APPEND_DATA | SYNCHRONIZE, SharedWithEveryone, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Read access only lets the writer look at the last byte and at the record
// numbers; a file that may be appended to but not read is opened without it.
TOpened OpenAppending(const std::wstring& path, TMissingFile missing)
{
    for (;;) {
        HANDLE handle = OpenWith(path, FILE_READ_DATA, OPEN_EXISTING);
        if (handle != INVALID_HANDLE_VALUE)
            return { handle, true, false };
        if (GetLastError() == ERROR_ACCESS_DENIED
            && (handle = OpenWith(path, 0, OPEN_EXISTING)) != INVALID_HANDLE_VALUE)
            return { handle, false, false };
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            ThrowNotOpened(error);
        if (missing == TMissingFile::LeaveMissing)
            return {};
        handle = OpenWith(path, FILE_READ_DATA | DELETE, CREATE_NEW);
        if (handle != INVALID_HANDLE_VALUE)
            return { handle, true, true };
        if (GetLastError() != ERROR_FILE_EXISTS)
            ThrowNotOpened(GetLastError());
    }
}

bool SizeOf(HANDLE handle, LONGLONG& size)
{
    LARGE_INTEGER value {};
    if (!GetFileSizeEx(handle, &value))
        return false;
    size = value.QuadPart;
    return true;
}

// Named pipes, consoles and devices such as NUL are refused: a write to them
// may wait without end, or the bytes go to no file.
TOpened OpenRegularFile(const std::string& path, TMissingFile missing)
{
    TOpened opened = OpenAppending(ExtendedLengthPath(path), missing);
    if (opened.Handle == INVALID_HANDLE_VALUE)
        return opened;
    LONGLONG size = 0;
    if (GetFileType(opened.Handle) != FILE_TYPE_DISK || !SizeOf(opened.Handle, size)) {
        CloseHandle(opened.Handle);
        throw EFileError(TFileFailure::NotOpened, _("not a regular file (a pipe or a device)"));
    }
    if (!opened.Readable && size > 0) {
        CloseHandle(opened.Handle);
        throw EFileError(TFileFailure::EndUnreadable, DescribeWindowsError(ERROR_ACCESS_DENIED));
    }
    return opened;
}

// A file another Quorvane created, left empty and removed is still open
// here, but no longer at its path.
bool DeletePending(HANDLE handle)
{
    FILE_STANDARD_INFO information {};
    return GetFileInformationByHandleEx(handle, FileStandardInfo, &information, sizeof information)
        && information.DeletePending;
}

// Takes back the `count` bytes that the last write ended with, the part of a
// line that did not fit, as long as nobody has appended after them. An
// append-only handle may not move the end of the file, so a second handle to
// the same file does it.
void TakeBackTail(HANDLE handle, LONGLONG endOfOurWrite, size_t count)
{
    LONGLONG size = 0;
    if (count == 0 || !SizeOf(handle, size) || size != endOfOurWrite)
        return;
    HANDLE writer = ReOpenFile(handle, GENERIC_WRITE, SharedWithEveryone, 0);
    if (writer == INVALID_HANDLE_VALUE)
        return;
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = size - static_cast<LONGLONG>(count);
    (void)SetFileInformationByHandle(writer, FileEndOfFileInfo, &end, sizeof end);
    CloseHandle(writer);
}

bool ReadAt(HANDLE handle, LONGLONG offset, char* buffer, DWORD wanted, DWORD& count)
{
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ReadFile(handle, buffer, wanted, &count, &at);
}

// The file's bytes from its start up to its size at the moment of the call.
class TFileContents final : public TByteSource {
public:
    explicit TFileContents(HANDLE handle)
        : Handle_(handle)
    {
        if (!SizeOf(handle, End_))
            throw EFileError(TFileFailure::ReadFailed, DescribeWindowsError(GetLastError()));
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        DWORD wanted = static_cast<DWORD>(std::min<LONGLONG>(std::min<size_t>(capacity, 1u << 30), End_ - Position_));
        if (wanted == 0)
            return 0;
        DWORD count = 0;
        if (!ReadAt(Handle_, Position_, buffer, wanted, count))
            throw EFileError(TFileFailure::ReadFailed, DescribeWindowsError(GetLastError()));
        if (count == 0)
            throw EFileError(TFileFailure::ReadFailed, _("the file was cut short while it was read"));
        Position_ += count;
        return count;
    }

private:
    HANDLE Handle_;
    LONGLONG Position_ = 0;
    LONGLONG End_ = 0;
};

// Quorvane's writers holding a turn for the whole use lock one byte far
// beyond any data, so that the lock keeps off no reader or other writer.
constexpr DWORD TurnLockOffsetHigh = 0x7FFFFFFF;

}

struct TAppendFile::TNative {
    std::string Path;
    TTurns Turns;
    TOpened File;
    bool LineEndToCheck = false;
    uint64_t BytesAppended = 0;
    // The file's length when the turn for the whole use was taken.
    LONGLONG LengthAtTurn = 0;

    ~TNative()
    {
        if (File.Handle != INVALID_HANDLE_VALUE)
            CloseHandle(File.Handle);
    }

    // Another file at the path by now: one this object has written to was
    // replaced, its records gone with it.
    void ThrowIfReplaced() const
    {
        if (BytesAppended == 0)
            return;
        std::optional<TFileIdentity> open = IdentityOfFile(File.Handle);
        if (DeletePending(File.Handle) || !open || IdentityOfPath(Path) != open)
            throw EFileError(TFileFailure::Replaced, {});
    }

    // A file this object has written to no Quorvane removes; whether another
    // program replaced it is looked at once, at Close.
    void OpenAgainWhenRemoved()
    {
        if (BytesAppended > 0)
            return;
        while (DeletePending(File.Handle)) {
            CloseHandle(std::exchange(File.Handle, INVALID_HANDLE_VALUE));
            File = OpenRegularFile(Path, TMissingFile::Create);
            LineEndToCheck = true;
            if (Turns == TTurns::WholeUse)
                LockTurn();
        }
    }

    void LockTurn()
    {
        OVERLAPPED at {};
        at.OffsetHigh = TurnLockOffsetHigh;
        if (!LockFileEx(File.Handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at))
            ThrowNotOpened(GetLastError());
        if (!SizeOf(File.Handle, LengthAtTurn))
            ThrowNotOpened(GetLastError());
    }

    bool EndsInsideLine() const
    {
        LONGLONG size = 0;
        if (!SizeOf(File.Handle, size))
            throw EFileError(TFileFailure::EndUnreadable, DescribeWindowsError(GetLastError()));
        if (size == 0)
            return false;
        if (!File.Readable)
            throw EFileError(TFileFailure::EndUnreadable, DescribeWindowsError(ERROR_ACCESS_DENIED));
        char last = 0;
        DWORD count = 0;
        if (!ReadAt(File.Handle, size - 1, &last, 1, count) || count != 1)
            throw EFileError(TFileFailure::EndUnreadable, DescribeWindowsError(GetLastError()));
        return last != '\n';
    }

    // The writer's blocks are far below the 4 GiB that one WriteFile takes.
    void Write(std::string_view block, size_t lineBreakLength)
    {
        LONGLONG sizeBefore = 0;
        bool sizeKnown = SizeOf(File.Handle, sizeBefore);
        DWORD written = 0;
        BOOL succeeded = WriteFile(File.Handle, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
        if (succeeded && written == block.size()) {
            BytesAppended += block.size() - lineBreakLength;
            return;
        }
        DWORD error = succeeded ? ERROR_DISK_FULL : GetLastError();
        size_t kept = WholeLinesLength(block.substr(0, written));
        if (sizeKnown)
            TakeBackTail(File.Handle, sizeBefore + written, written - kept);
        BytesAppended += kept > lineBreakLength ? kept - lineBreakLength : 0;
        ThrowWriteFailed(error);
    }

    void RemoveIfCreatedAndEmpty()
    {
        LONGLONG size = 0;
        if (!File.Created || BytesAppended > 0 || !SizeOf(File.Handle, size) || size != 0)
            return;
        FILE_DISPOSITION_INFO disposition { TRUE };
        (void)SetFileInformationByHandle(File.Handle, FileDispositionInfo, &disposition, sizeof disposition);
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
    if (file.Handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // Built in place: a copy would close the file as it went.
    std::unique_ptr<TNative> native(new TNative { path, turns, file });
    if (turns == TTurns::WholeUse) {
        native->LockTurn();
        native->OpenAgainWhenRemoved();
    }
    return std::unique_ptr<TAppendFile>(new TAppendFile(std::move(native)));
}

void TAppendFile::Append(std::string_view block, TBlockStart start)
{
    TNative& native = *Native_;
    native.OpenAgainWhenRemoved();
    WriteBlock(native, block, start);
}

void TAppendFile::Close()
{
    // What was written must still be links.db when the run reports it.
    Native_->ThrowIfReplaced();
    Native_->RemoveIfCreatedAndEmpty();
    // Closing the handle gives up the lock.
    HANDLE handle = std::exchange(Native_->File.Handle, INVALID_HANDLE_VALUE);
    if (!CloseHandle(handle))
        ThrowWriteFailed(GetLastError());
}

// An append-only handle may not move the end of the file: a second handle
// to it does.
void TAppendFile::TakeBackAll()
{
    TNative& native = *Native_;
    if (native.Turns != TTurns::WholeUse)
        throw std::logic_error("TakeBackAll needs the turn for the whole use");
    HANDLE writer = ReOpenFile(native.File.Handle, GENERIC_WRITE, SharedWithEveryone, 0);
    if (writer == INVALID_HANDLE_VALUE)
        ThrowWriteFailed(GetLastError());
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = native.LengthAtTurn;
    BOOL cut = SetFileInformationByHandle(writer, FileEndOfFileInfo, &end, sizeof end);
    DWORD error = GetLastError();
    CloseHandle(writer);
    if (!cut)
        ThrowWriteFailed(error);
    native.BytesAppended = 0;
}

uint64_t TAppendFile::BytesAppended() const
{
    return Native_->BytesAppended;
}

std::unique_ptr<TByteSource> TAppendFile::ReadFromStart()
{
    return std::make_unique<TFileContents>(Native_->File.Handle);
}

std::optional<TFileIdentity> TAppendFile::Identity() const
{
    return IdentityOfFile(Native_->File.Handle);
}
