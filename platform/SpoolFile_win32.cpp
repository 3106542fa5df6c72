#include "platform/SpoolFile.h"

#include "platform/FileError.h"
#include "platform/WindowsError.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>


// The ANSI forms, as the path goes on to the ANSI-path file layers; a user
// folder such as C:\Users\홍길동 is held by the Korean code page. The user's
// temporary folder is the user's own already.
std::string CreateSpoolFile()
{
    char folder[MAX_PATH + 1] = {};
    char path[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, "qvs", 0, path) == 0)
        throw EFileError(TFileFailure::NotOpened, DescribeWindowsError(GetLastError()));
    return path;
}
