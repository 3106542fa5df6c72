#include "platform/WindowsFile.h"

#include "platform/WindowsText.h"

#include <string_view>

namespace {

constexpr std::wstring_view ExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view DevicePrefix = L"\\\\.\\";
constexpr std::wstring_view SharePrefix = L"\\\\";
constexpr std::wstring_view ExtendedSharePrefix = L"\\\\?\\UNC\\";

bool StartsWith(std::wstring_view text, std::wstring_view start)
{
    return text.substr(0, start.size()) == start;
}

// The "\\?\" form is passed to the file system as it stands, so what the
// ANSI functions do to a path first is done here: "." and ".." resolved,
// "/" made "\", the current directory and drive put in front. A path the
// system cannot make whole is left to fail at the open with its own reason.
std::wstring FullPath(const std::wstring& path)
{
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full;
}

}

std::wstring ExtendedLengthPath(const std::string& path)
{
    std::wstring wide = WideFromAnsi(path);
    if (wide.empty() || StartsWith(wide, ExtendedPrefix))
        return wide;
    std::wstring full = FullPath(wide);
    if (StartsWith(full, ExtendedPrefix) || StartsWith(full, DevicePrefix))
        return full;
    if (StartsWith(full, SharePrefix))
        return std::wstring(ExtendedSharePrefix) + full.substr(SharePrefix.size());
    return std::wstring(ExtendedPrefix) + full;
}

std::optional<TFileIdentity> IdentityOfFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    uint64_t index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return TFileIdentity { information.dwVolumeSerialNumber, index };
}

std::optional<TFileIdentity> IdentityOfPath(const std::string& path)
{
    // No access asked: a look at the file's identity only.
    HANDLE handle = CreateFileW(ExtendedLengthPath(path).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<TFileIdentity> identity = IdentityOfFile(handle);
    CloseHandle(handle);
    return identity;
}
