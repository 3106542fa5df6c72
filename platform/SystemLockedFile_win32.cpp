#include "platform/SystemLockedFile.h"

#include "platform/FileError.h"
#include "platform/WindowsError.h"
#include "platform/WindowsFile.h"
#include "platform/Translation.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <utility>

namespace {

[[noreturn]] void ThrowFailed(TFileFailure failure)
{
    throw EFileError(failure, DescribeWindowsError(GetLastError()));
}

// The path in the wide long-path form the other file layers open, so that a
// Korean or long folder name reaches the same file.
HANDLE OpenLockedFile(const std::string& path, DWORD access, DWORD disposition)
{
    return CreateFileW(ExtendedLengthPath(path).c_str(), access,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The whole file's range, as the directory's scripts lock it; shared for a
// look, which Windows' locks would otherwise refuse while a writer holds it.
void LockWhole(HANDLE handle, DWORD flags)
{
    OVERLAPPED whole {};
    if (!LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole))
        ThrowFailed(TFileFailure::NotLocked);
}

void RefuseDevice(HANDLE handle)
{
    if (GetFileType(handle) != FILE_TYPE_DISK)
        throw EFileError(TFileFailure::NotRegular, _("not a regular file (a device)"));
}

std::string TextOf(HANDLE handle, size_t limit)
{
    std::string text(limit, '\0');
    DWORD count = 0;
    OVERLAPPED start {};
    if (!ReadFile(handle, text.data(), static_cast<DWORD>(text.size()), &count, &start)
        && GetLastError() != ERROR_HANDLE_EOF)
        ThrowFailed(TFileFailure::ReadFailed);
    text.resize(count);
    return text;
}

struct THandle {
    HANDLE Handle;
    ~THandle() { CloseHandle(Handle); }
};

}

struct TSystemLockedFile::TNative {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    bool Created = false;
    bool Written = false;

    ~TNative()
    {
        if (Handle == INVALID_HANDLE_VALUE)
            return;
        // A file created here and never written goes when the handle closes.
        LARGE_INTEGER size {};
        if (Created && !Written && GetFileSizeEx(Handle, &size) && size.QuadPart == 0) {
            FILE_DISPOSITION_INFO remove { TRUE };
            SetFileInformationByHandle(Handle, FileDispositionInfo, &remove, sizeof remove);
        }
        // Closing the handle gives up the lock.
        CloseHandle(Handle);
    }
};

TSystemLockedFile::TSystemLockedFile(std::unique_ptr<TNative> native)
    : Native_(std::move(native))
{
}

TSystemLockedFile::~TSystemLockedFile() = default;

std::optional<std::string> TSystemLockedFile::Peek(const std::string& path, size_t limit)
{
    HANDLE handle = OpenLockedFile(path, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (handle == INVALID_HANDLE_VALUE)
        ThrowFailed(TFileFailure::NotOpened);
    THandle close { handle };
    RefuseDevice(handle);
    // Waits for a writer that holds the lock, as a read under it would fail.
    LockWhole(handle, 0);
    return TextOf(handle, limit);
}

// Windows gives a new file the folder's permissions and the creator as
// its owner: `createdLike` has nothing to add there.
std::unique_ptr<TLockedFile> TSystemLockedFile::Lock(const std::string& path, const std::string& /*createdLike*/)
{
    auto native = std::make_unique<TNative>();
    native->Handle = OpenLockedFile(path, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_ALWAYS);
    if (native->Handle == INVALID_HANDLE_VALUE)
        ThrowFailed(TFileFailure::NotOpened);
    native->Created = GetLastError() != ERROR_ALREADY_EXISTS;
    RefuseDevice(native->Handle);
    LockWhole(native->Handle, LOCKFILE_EXCLUSIVE_LOCK);
    return std::unique_ptr<TLockedFile>(new TSystemLockedFile(std::move(native)));
}

std::string TSystemLockedFile::ReadFromStart(size_t limit)
{
    return TextOf(Native_->Handle, limit);
}

// In place, as the directory writes it: Windows renames no file over one
// that is open. The caller writes no shorter text than the old, so the file
// is never cut.
void TSystemLockedFile::WriteFromStart(std::string_view text)
{
    DWORD written = 0;
    OVERLAPPED start {};
    if (!WriteFile(Native_->Handle, text.data(), static_cast<DWORD>(text.size()), &written, &start)
        || written != text.size())
        ThrowFailed(TFileFailure::WriteFailed);
    Native_->Written = true;
    if (!FlushFileBuffers(Native_->Handle))
        ThrowFailed(TFileFailure::WriteFailed);
}

void TSystemLockedFile::Replace(std::string_view text)
{
    WriteFromStart(text);
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(text.size());
    if (!SetFileInformationByHandle(Native_->Handle, FileEndOfFileInfo, &end, sizeof end)
        || !FlushFileBuffers(Native_->Handle))
        ThrowFailed(TFileFailure::WriteFailed);
}
