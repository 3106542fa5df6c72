#include "conversion/WindowsFile.h"

std::optional<TFileIdentity> IdentityOfFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    uint64_t index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return TFileIdentity { information.dwVolumeSerialNumber, index };
}
