#include "directory/IdFile.h"

#include "conversion/WindowsError.h"
#include "directory/SiteError.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string_view>

namespace {

[[noreturn]] void ThrowFailed(const std::string& path, const char* what)
{
    throw ESiteError(path + ": cannot " + what + ": " + DescribeWindowsError(GetLastError()));
}

}

struct TIdFile::TNative {
    std::string Path;
    HANDLE Handle = INVALID_HANDLE_VALUE;

    ~TNative()
    {
        // Closing the handle gives up the lock.
        if (Handle != INVALID_HANDLE_VALUE)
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

namespace {

HANDLE OpenIdFile(const std::string& path, DWORD access, DWORD disposition)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::optional<int64_t> ReadFrom(HANDLE handle, const std::string& path)
{
    char text[32];
    DWORD count = 0;
    OVERLAPPED start {};
    if (!ReadFile(handle, text, sizeof text, &count, &start) && GetLastError() != ERROR_HANDLE_EOF)
        ThrowFailed(path, "read");
    return ParseIdFileText(std::string_view(text, count), path);
}

}

std::optional<int64_t> PeekIdFile(const std::string& path)
{
    HANDLE handle = OpenIdFile(path, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (handle == INVALID_HANDLE_VALUE)
        ThrowFailed(path, "open");
    struct TClose {
        HANDLE Handle;
        ~TClose() { CloseHandle(Handle); }
    } close { handle };
    return ReadFrom(handle, path);
}

// A file created here and never replaced stays behind empty: Windows
// removes no file that another process may hold open.
TIdFile TIdFile::Lock(const std::string& path)
{
    auto native = std::make_unique<TNative>();
    native->Path = path;
    native->Handle = OpenIdFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (native->Handle == INVALID_HANDLE_VALUE)
        ThrowFailed(path, "open");
    // The whole file's range, as the directory's scripts lock it.
    OVERLAPPED whole {};
    if (!LockFileEx(native->Handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        ThrowFailed(path, "lock");
    return TIdFile(std::move(native));
}

std::optional<int64_t> TIdFile::Read() const
{
    return ReadFrom(Native_->Handle, Native_->Path);
}

// Windows renames no file over one that is open, and its byte-range locks
// keep every other reader out while this object holds the lock: the number
// is written in place, before the end is cut, so that a number at least as
// long as the old one is whole even should the cut not follow.
void TIdFile::Replace(int32_t lastId)
{
    std::string text = std::to_string(lastId);
    DWORD written = 0;
    OVERLAPPED start {};
    if (!WriteFile(Native_->Handle, text.data(), static_cast<DWORD>(text.size()), &written, &start)
        || written != text.size())
        ThrowFailed(Native_->Path, "write");
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(text.size());
    if (!SetFileInformationByHandle(Native_->Handle, FileEndOfFileInfo, &end, sizeof end)
        || !FlushFileBuffers(Native_->Handle))
        ThrowFailed(Native_->Path, "write");
}
