#include "AppendFile.h"

#include "Conversion.h"
#include "WindowsError.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <utility>

namespace {

constexpr DWORD SharedWithEveryone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void ThrowWriteFailed(DWORD error)
{
    throw ELinkConversionError(TFailureKind::DbWriteFailed, DescribeWindowsError(error));
}

HANDLE OpenForAppending(const std::string& path, DWORD access)
{
    return CreateFileA(path.c_str(), access, SharedWithEveryone, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool SizeOf(HANDLE handle, LONGLONG& size)
{
    LARGE_INTEGER value {};
    if (!GetFileSizeEx(handle, &value))
        return false;
    size = value.QuadPart;
    return true;
}

// Takes back the `count` bytes that the last write ended with, the part of a
// line that did not fit, as long as nobody has appended after them. An
// append-only handle may not move the end of the file, so a second handle to
// the same file does it.
void TakeBackTail(HANDLE handle, LONGLONG endOfOurWrite, size_t count)
{
    LONGLONG size = 0;
    if (count == 0 || !SizeOf(handle, size) || size != endOfOurWrite)
        return;
    HANDLE writer = ReOpenFile(handle, GENERIC_WRITE, SharedWithEveryone, 0);
    if (writer == INVALID_HANDLE_VALUE)
        return;
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = size - static_cast<LONGLONG>(count);
    (void)SetFileInformationByHandle(writer, FileEndOfFileInfo, &end, sizeof end);
    CloseHandle(writer);
}

}

struct TAppendFile::TNative {
    HANDLE Handle = INVALID_HANDLE_VALUE;
};

TAppendFile::TAppendFile(std::unique_ptr<TNative> native)
    : Native_(std::move(native))
{
}

TAppendFile::~TAppendFile()
{
    if (Native_->Handle != INVALID_HANDLE_VALUE)
        CloseHandle(Native_->Handle);
}

std::unique_ptr<TAppendFile> TAppendFile::Open(const std::string& path)
{
    // Without FILE_WRITE_DATA every write goes to the end of the file as it
    // is at that moment. Read access only lets EndsInsideLine look at the
    // last byte; a file that may be appended to but not read still is.
    HANDLE handle = OpenForAppending(path, FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        handle = OpenForAppending(path, FILE_APPEND_DATA | SYNCHRONIZE);
    if (handle == INVALID_HANDLE_VALUE)
        throw ELinkConversionError(TFailureKind::DbNotOpened, DescribeWindowsError(GetLastError()));
    return std::unique_ptr<TAppendFile>(new TAppendFile(std::make_unique<TNative>(TNative { handle })));
}

namespace {

bool EndsInsideLine(HANDLE handle)
{
    LONGLONG size = 0;
    if (GetFileType(handle) != FILE_TYPE_DISK || !SizeOf(handle, size) || size == 0)
        return false;
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(size - 1);
    at.OffsetHigh = static_cast<DWORD>((size - 1) >> 32);
    char last = 0;
    DWORD count = 0;
    if (!ReadFile(handle, &last, 1, &count, &at) || count != 1)
        return false;
    return last != '\n';
}

}

void TAppendFile::Append(std::string_view block, TBlockStart start)
{
    std::string lineBreakFirst;
    if (start == TBlockStart::OnNewLine && EndsInsideLine(Native_->Handle)) {
        lineBreakFirst = "\r\n" + std::string(block);
        block = lineBreakFirst;
    }
    // The writer's blocks are far below the 4 GiB that one WriteFile takes.
    LONGLONG sizeBefore = 0;
    bool sizeKnown = SizeOf(Native_->Handle, sizeBefore);
    DWORD written = 0;
    BOOL succeeded = WriteFile(Native_->Handle, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
    if (succeeded && written == block.size())
        return;
    DWORD error = succeeded ? ERROR_DISK_FULL : GetLastError();
    if (sizeKnown)
        TakeBackTail(Native_->Handle, sizeBefore + written, written - WholeLinesLength(block.substr(0, written)));
    ThrowWriteFailed(error);
}

void TAppendFile::Close()
{
    HANDLE handle = std::exchange(Native_->Handle, INVALID_HANDLE_VALUE);
    if (!CloseHandle(handle))
        ThrowWriteFailed(GetLastError());
}
