#pragma once

// A file locked through the system's exclusive advisory lock (flock,
// LockFileEx over the whole file), as the scripts of a LINKS directory
// lock their id file. Written in place, so that the file keeps its owner,
// group, permissions and links whoever runs the program.

#include "platform/LockedFile.h"

#include <memory>
#include <optional>
#include <string>

class TSystemLockedFile final : public TLockedFile {
public:
    // As TFileSystem::Lock.
    static std::unique_ptr<TLockedFile> Lock(const std::string& path, const std::string& createdLike);
    // As TFileSystem::PeekLocked.
    static std::optional<std::string> Peek(const std::string& path, size_t limit);

    ~TSystemLockedFile() override;
    TSystemLockedFile(const TSystemLockedFile&) = delete;
    TSystemLockedFile& operator=(const TSystemLockedFile&) = delete;

    std::string ReadFromStart(size_t limit) override;
    void WriteFromStart(std::string_view text) override;
    void Replace(std::string_view text) override;

private:
    struct TNative;
    explicit TSystemLockedFile(std::unique_ptr<TNative> native);
    std::unique_ptr<TNative> Native_;
};
