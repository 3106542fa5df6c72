#include "platform/ReplacedFile.h"

#include "platform/FileError.h"
#include "platform/WindowsError.h"
#include "platform/WindowsFile.h"

#include <utility>

namespace {

std::string SystemReason()
{
    return DescribeWindowsError(GetLastError());
}

}

TReplacedFile::TReplacedFile(std::string path)
    : Path_(std::move(path))
{
}

TReplacedFile::~TReplacedFile()
{
    if (Handle_)
        CloseHandle(static_cast<HANDLE>(Handle_));
    if (!Temporary_.empty())
        DeleteFileW(ExtendedLengthPath(Temporary_).c_str());
}

std::string TReplacedFile::Create()
{
    // A name of its own in the folder, tried until one is free.
    for (unsigned attempt = 0;; ++attempt) {
        std::string temporary
            = Path_ + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        HANDLE handle = CreateFileW(ExtendedLengthPath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            Handle_ = handle;
            Temporary_ = temporary;
            return Temporary_;
        }
        if (GetLastError() != ERROR_FILE_EXISTS || attempt >= 100)
            throw EFileError(TFileFailure::NotOpened, SystemReason(), temporary);
    }
}

void TReplacedFile::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(Handle_), bytes.data(), piece, &written, nullptr) || written == 0)
            throw EFileError(TFileFailure::WriteFailed, SystemReason());
        bytes.remove_prefix(written);
    }
}

void TReplacedFile::Replace()
{
    HANDLE handle = static_cast<HANDLE>(std::exchange(Handle_, nullptr));
    bool flushed = FlushFileBuffers(handle);
    DWORD flushError = GetLastError();
    CloseHandle(handle);
    if (!flushed)
        throw EFileError(TFileFailure::WriteFailed, DescribeWindowsError(flushError));
    if (!MoveFileExW(ExtendedLengthPath(Temporary_).c_str(), ExtendedLengthPath(Path_).c_str(),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw EFileError(TFileFailure::WriteFailed, SystemReason());
    Temporary_.clear();
}
