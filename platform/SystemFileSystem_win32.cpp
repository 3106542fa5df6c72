#include "platform/SystemFileSystem.h"

#include "platform/WindowsFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <cstdint>

namespace {

bool IsDeviceName(const std::wstring& openable)
{
    return openable.starts_with(L"\\\\.\\");
}

// When the file's bytes last changed, on the steady clock that the waits
// measure.
std::optional<std::chrono::steady_clock::time_point> ModifiedAt(const std::wstring& openable)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(openable.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& time) { return (int64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; };
    // Both in 100 ns ticks.
    const auto age = std::chrono::duration<int64_t, std::ratio<1, 10000000>>(ticks(now) - ticks(data.ftLastWriteTime));
    return std::chrono::steady_clock::now() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
}

std::optional<uint64_t> SizeAt(const std::wstring& openable)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(openable.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}

TPathLook TSystemFileSystem::LookAtPath(const std::string& path)
{
    // The ANSI path in the wide long-path form: a Korean or long name is
    // looked at where the file functions will open it.
    std::wstring openable = ExtendedLengthPath(path);
    if (openable.empty())
        return {};
    if (IsDeviceName(openable))
        return { TPathKind::Other, std::nullopt, {} };
    DWORD attributes = GetFileAttributesW(openable.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    std::optional<TFileIdentity> identity = IdentityOfPath(path);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT && !identity)
        return { TPathKind::DanglingLink, std::nullopt, path };
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return { TPathKind::Folder, std::nullopt, {} };
    if (!identity)
        return { TPathKind::Other, std::nullopt, {} };
    return { TPathKind::Regular, identity, {}, ModifiedAt(openable), SizeAt(openable) };
}

std::optional<uint64_t> TSystemFileSystem::FreeSpace(const std::string& path)
{
    std::wstring openable = ExtendedLengthPath(path);
    if (openable.empty())
        return std::nullopt;
    // The folder of a file, or of a missing one: the call takes folders only.
    DWORD attributes = GetFileAttributesW(openable.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        openable.erase(openable.find_last_of(L"\\/") + 1);
    ULARGE_INTEGER available {};
    if (!GetDiskFreeSpaceExW(openable.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return available.QuadPart;
}
