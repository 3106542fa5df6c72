/*
 * Reads a file's identity, its volume serial number and 64-bit index, from an open handle or by
 * opening a path briefly.
 */
#include "conversion/WindowsFile.h"

std::optional<TFileIdentity> IdentityOfFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information {};
    // The type is asked first, so a pipe or console never reaches the information call.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    uint64_t index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return TFileIdentity { information.dwVolumeSerialNumber, index };
}

std::optional<TFileIdentity> IdentityOfPath(const std::string& path)
{
    // No access asked: a look at the file's identity only.
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<TFileIdentity> identity = IdentityOfFile(handle);
    // Closed whether or not an identity was found, as this function owns the handle.
    CloseHandle(handle);
    return identity;
}
