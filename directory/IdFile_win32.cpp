#include "directory/IdFile.h"

#include "platform/WindowsError.h"
#include "platform/WindowsFile.h"
#include "directory/SiteError.h"
#include "directory/SiteFiles.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string_view>

namespace {

[[noreturn]] void ThrowFailed(const std::string& path, const char* what)
{
    throw ESiteFileError(path + ": cannot " + what + ": " + DescribeWindowsError(GetLastError()));
}

// The path in the wide long-path form the other file layers open, so that a
// Korean or long folder name reaches the same file.
HANDLE OpenIdFile(const std::string& path, DWORD access, DWORD disposition)
{
    return CreateFileW(ExtendedLengthPath(path).c_str(), access,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The whole file's range, as the directory's scripts lock it; shared for a
// look, which Windows' locks would otherwise refuse while an import writes.
void LockWhole(HANDLE handle, DWORD flags, const std::string& path)
{
    OVERLAPPED whole {};
    if (!LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole))
        ThrowFailed(path, "lock");
}

std::string TextOf(HANDLE handle, const std::string& path)
{
    std::string text(LongestIdFileText + 1, '\0');
    DWORD count = 0;
    OVERLAPPED start {};
    if (!ReadFile(handle, text.data(), static_cast<DWORD>(text.size()), &count, &start)
        && GetLastError() != ERROR_HANDLE_EOF)
        ThrowFailed(path, "read");
    text.resize(count);
    RefuseLongIdFileText(text, path);
    return text;
}

struct THandle {
    HANDLE Handle;
    ~THandle() { CloseHandle(Handle); }
};

}

struct TIdFile::TNative {
    std::string Path;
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
    HANDLE handle = OpenIdFile(path, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (handle == INVALID_HANDLE_VALUE)
        ThrowFailed(path, "open");
    THandle close { handle };
    if (GetFileType(handle) != FILE_TYPE_DISK)
        throw ESiteFileError(path + ": not a regular file (a device)");
    // Waits for an import that holds the lock, as a read under it would fail.
    LockWhole(handle, 0, path);
    return ParseIdFileText(TextOf(handle, path), path);
}

TIdFile TIdFile::Lock(const std::string& path)
{
    RefuseUnlessRegularOrMissing(path);
    auto native = std::make_unique<TNative>();
    native->Path = path;
    native->Handle = OpenIdFile(path, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_ALWAYS);
    if (native->Handle == INVALID_HANDLE_VALUE)
        ThrowFailed(path, "open");
    native->Created = GetLastError() != ERROR_ALREADY_EXISTS;
    if (GetFileType(native->Handle) != FILE_TYPE_DISK)
        throw ESiteFileError(path + ": not a regular file (a device)");
    LockWhole(native->Handle, LOCKFILE_EXCLUSIVE_LOCK, path);
    return TIdFile(std::move(native));
}

std::string TIdFile::Text() const
{
    return TextOf(Native_->Handle, Native_->Path);
}

// In place, as the directory writes it: Windows renames no file over one
// that is open. The new text is never shorter than the old number, so the
// file is never cut.
void TIdFile::WriteFromStart(const std::string& text)
{
    DWORD written = 0;
    OVERLAPPED start {};
    if (!WriteFile(Native_->Handle, text.data(), static_cast<DWORD>(text.size()), &written, &start)
        || written != text.size())
        ThrowFailed(Native_->Path, "write");
    Native_->Written = true;
    if (!FlushFileBuffers(Native_->Handle))
        ThrowFailed(Native_->Path, "write");
}
