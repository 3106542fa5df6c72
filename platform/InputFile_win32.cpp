#include "platform/InputFile.h"

#include "platform/FileError.h"
#include "platform/WindowsError.h"
#include "platform/WindowsFile.h"
#include "platform/Translation.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

namespace {

[[noreturn]] void ThrowNotOpened(DWORD error)
{
    throw EFileError(TFileFailure::NotOpened, DescribeWindowsError(error));
}

bool IsDirectory(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The ends of a pipe or a console that stand for the end of the data.
bool MeansEndOfData(DWORD error)
{
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE;
}

}

struct TInputFile::TNative {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    bool OwnsHandle = true;
};

TInputFile::TInputFile(std::unique_ptr<TNative> native)
    : Native_(std::move(native))
{
}

TInputFile::~TInputFile()
{
    if (Native_->OwnsHandle)
        CloseHandle(Native_->Handle);
}

std::unique_ptr<TInputFile> TInputFile::Open(const std::string& path)
{
    // The path bytes are in the ANSI code page, as the user typed them.
    std::wstring openable = ExtendedLengthPath(path);
    HANDLE handle = CreateFileW(openable.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // Windows refuses a directory as "access denied"; say what it is.
        if (!path.empty() && IsDirectory(openable))
            throw EFileError(TFileFailure::NotOpened, _("Is a directory"));
        ThrowNotOpened(error);
    }
    return std::unique_ptr<TInputFile>(new TInputFile(std::make_unique<TNative>(TNative { handle, true })));
}

std::unique_ptr<TInputFile> TInputFile::OpenRegular(const std::string& path)
{
    // A device's name ("COM1", "AUX") opens the device, and a read from it
    // may wait without end: such names are refused before they are opened,
    // and whatever opened is asked what it is before it is read.
    std::wstring openable = ExtendedLengthPath(path);
    if (openable.starts_with(L"\\\\.\\"))
        throw EFileError(TFileFailure::NotOpened, _("not a regular file (a device)"));
    std::unique_ptr<TInputFile> file = Open(path);
    if (GetFileType(file->Native_->Handle) != FILE_TYPE_DISK)
        throw EFileError(TFileFailure::NotOpened, _("not a regular file (a pipe or a device)"));
    return file;
}

std::unique_ptr<TInputFile> TInputFile::StandardInput()
{
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    return std::unique_ptr<TInputFile>(new TInputFile(std::make_unique<TNative>(TNative { handle, false })));
}

std::optional<TFileIdentity> TInputFile::Identity() const
{
    return IdentityOfFile(Native_->Handle);
}

size_t TInputFile::Read(char* buffer, size_t capacity)
{
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(capacity, 1u << 30));
    DWORD count = 0;
    if (ReadFile(Native_->Handle, buffer, wanted, &count, nullptr))
        return count;
    DWORD error = GetLastError();
    if (MeansEndOfData(error))
        return 0;
    throw EFileError(TFileFailure::ReadFailed, DescribeWindowsError(error));
}
