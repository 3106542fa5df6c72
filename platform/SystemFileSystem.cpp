#include "platform/SystemFileSystem.h"

#include "platform/AppendFile.h"
#include "platform/InputFile.h"
#include "platform/ReplacedFile.h"
#include "platform/SpoolFile.h"
#include "platform/SystemLockedFile.h"

#include <chrono>
#include <cstdio>
#include <thread>

std::unique_ptr<TByteSource> TSystemFileSystem::OpenToRead(const std::string& path, TFileKinds kinds)
{
    return kinds == TFileKinds::RegularOnly ? TInputFile::OpenRegular(path) : TInputFile::Open(path);
}

std::unique_ptr<TByteSource> TSystemFileSystem::OpenStandardInput()
{
    return TInputFile::StandardInput();
}

std::unique_ptr<TByteSink> TSystemFileSystem::OpenToAppend(
    const std::string& path, TMissingFile missing, TTurns turns)
{
    return TAppendFile::Open(path, missing, turns);
}

namespace {

class TSystemReplacingFile final : public TReplacingFile {
public:
    explicit TSystemReplacingFile(const std::string& path)
        : File_(path)
        , NewPath_(File_.Create())
    {
    }

    const std::string& NewPath() const override { return NewPath_; }
    void Write(std::string_view bytes) override { File_.Write(bytes); }
    void Commit() override { File_.Replace(); }

private:
    TReplacedFile File_;
    std::string NewPath_;
};

}

std::unique_ptr<TReplacingFile> TSystemFileSystem::OpenToReplace(const std::string& path)
{
    return std::make_unique<TSystemReplacingFile>(path);
}

std::unique_ptr<TLockedFile> TSystemFileSystem::Lock(const std::string& path, const std::string& createdLike)
{
    return TSystemLockedFile::Lock(path, createdLike);
}

std::optional<std::string> TSystemFileSystem::PeekLocked(const std::string& path, size_t limit)
{
    return TSystemLockedFile::Peek(path, limit);
}

std::string TSystemFileSystem::CreateSpoolFile()
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::CreateSpoolFile();
}

void TSystemFileSystem::SpoolStandardInput(const std::string& path)
{
    ::SpoolStandardInput(path);
}

void TSystemFileSystem::RemoveFile(const std::string& path)
{
    // The result is dropped, so a file that is missing or cannot be removed raises no error.
    std::remove(path.c_str());
}

TFileSystem::TClock::time_point TSystemFileSystem::Now()
{
    return TClock::now();
}

int64_t TSystemFileSystem::CalendarTime()
{
    // Not time(): a 32-bit time_t stops in 2038.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()).time_since_epoch().count();
}

void TSystemFileSystem::Sleep(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

TFileSystem& SystemFileSystem()
{
    // Built on the first call, which the language makes thread-safe, and shared by all callers.
    static TSystemFileSystem system;
    return system;
}
