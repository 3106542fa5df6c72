#include "platform/SystemFileSystem.h"

#include "platform/WindowsFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

bool IsDeviceName(const std::wstring& openable)
{
    return openable.starts_with(L"\\\\.\\");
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
    return { TPathKind::Regular, identity, {} };
}
