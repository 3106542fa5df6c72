#pragma once

// The operating system's files and clock behind TFileSystem: the file layers
// of this folder, the system's paths, locks and temporary folder, the
// steady clock and the calendar's. Holds no state, so one serves the whole process.

#include "platform/FileSystem.h"

class TSystemFileSystem final : public TFileSystem {
public:
    TPathLook LookAtPath(const std::string& path) override;
    std::unique_ptr<TByteSource> OpenToRead(const std::string& path, TFileKinds kinds) override;
    std::unique_ptr<TByteSource> OpenStandardInput() override;
    std::unique_ptr<TByteSink> OpenToAppend(const std::string& path, TMissingFile missing, TTurns turns) override;
    std::unique_ptr<TReplacingFile> OpenToReplace(const std::string& path) override;
    std::unique_ptr<TLockedFile> Lock(const std::string& path, const std::string& createdLike) override;
    std::optional<std::string> PeekLocked(const std::string& path, size_t limit) override;
    std::string CreateSpoolFile() override;
    void SpoolStandardInput(const std::string& path) override;
    void RemoveFile(const std::string& path) override;
    std::optional<uint64_t> FreeSpace(const std::string& path) override;
    TClock::time_point Now() override;
    int64_t CalendarTime() override;
    void Sleep(std::chrono::milliseconds duration) override;
};

// The one the process uses.
TFileSystem& SystemFileSystem();
