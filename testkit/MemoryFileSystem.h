#pragma once

// A file system in memory for tests of runs, imports and exports: files,
// folders and the odd FIFO or dangling link at paths, a clock and a
// calendar that move only when the code under test sleeps, and faults a
// test sets at a path. Files keep their identity through a rename, and an
// appending sink keeps the file it opened, so a page build's rename over
// links.db takes the records with the old file as it does on disk. One
// thread; a lock taken twice would wait for itself, so it throws
// std::logic_error.

#include "platform/FileError.h"
#include "platform/FileSystem.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TMemoryFileSystem final : public TFileSystem {
public:
    TMemoryFileSystem();
    ~TMemoryFileSystem() override;

    // A file at `path` holding `bytes`: a new file, with a new identity.
    void WriteFile(const std::string& path, std::string bytes);
    // The bytes of the file at `path`; empty when none is there.
    std::optional<std::string> FileBytes(const std::string& path) const;
    // The paths of every file, in byte order.
    std::vector<std::string> FilePaths() const;
    void AddFolder(const std::string& path);
    // A FIFO, socket or device.
    void AddOther(const std::string& path);
    void AddDanglingLink(const std::string& path, std::string target);
    // The file at `path` holds `bytes` from now on, keeping its identity, as
    // a program that empties it and writes it anew leaves it.
    void RewriteFile(const std::string& path, std::string bytes);
    // The file at `from` takes the path `to`, over the one there.
    void Rename(const std::string& from, const std::string& to);

    // Opening the file at `path`, to read, append or lock, fails with `reason`.
    void FailOpen(const std::string& path, std::string reason);
    // Every read of the file at `path` fails with `reason`.
    void FailRead(const std::string& path, std::string reason);
    // The file at `path` works again.
    void ClearFaults(const std::string& path);
    // Writes to the file at `path` fail with `reason` once `bytes` more
    // bytes have gone into it, leaving what fits as the system does.
    void FailWriteAfter(const std::string& path, size_t bytes, std::string reason);
    // A replacement of the file at `path` fails with `reason` as it takes
    // the old one's place (TReplacingFile::Commit); its writes fail by
    // FailWriteAfter at `path`, its making by FailOpen there.
    void FailReplace(const std::string& path, std::string reason);
    // `event` runs once, after the first block appended to `path`.
    void AfterAppendTo(const std::string& path, std::function<void()> event);
    // `event` runs once the clock has moved `sinceStart` past its start.
    void At(std::chrono::milliseconds sinceStart, std::function<void()> event);

    // How far the clock has moved, all by sleeps.
    std::chrono::milliseconds Elapsed() const;
    // The calendar's time at the start, in seconds since 1970; the calendar
    // moves with the clock. Noon UTC of 15 June 2026 unless a test sets a day.
    int64_t CalendarAtStart = 1781524800;
    // The process's standard input, which OpenStandardInput and
    // SpoolStandardInput read once: a second reading takes what the first
    // left, as the system's stream gives it. A read of the path "-" that
    // FailRead names fails.
    std::string StandardInput;
    // What FreeSpace says of every path; empty: nothing.
    std::optional<uint64_t> FreeBytes;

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

private:
    struct TFile;
    class TStandardInput;
    class TAppending;
    class TReplacing;
    class TLocked;
    struct TFault {
        std::optional<std::string> Open;
        std::optional<std::string> Read;
        std::optional<size_t> WriteRoom;
        std::string WriteReason;
        std::optional<std::string> Replace;
    };
    struct TEvent {
        std::chrono::milliseconds SinceStart;
        std::function<void()> Run;
    };

    std::shared_ptr<TFile> FileAt(const std::string& path) const;
    const TFault* FaultAt(const std::string& path) const;
    // The file at `path` as an opening finds it: throws EFileError for a
    // fault, a folder or, `refused` saying how, a FIFO; null when missing.
    std::shared_ptr<TFile> Opened(const std::string& path, TFileFailure refused);
    std::unique_ptr<TByteSource> Contents(const std::string& path, const std::shared_ptr<TFile>& file);
    std::shared_ptr<TFile> Created(const std::string& path);
    // Takes the lock on `file` until the returned holder goes.
    std::shared_ptr<void> TakeLock(const std::shared_ptr<TFile>& file);
    // How many more bytes writes to `path` may put in.
    size_t WriteRoom(const std::string& path) const;
    void Wrote(const std::string& path, size_t bytes);
    void TakeWriteRoom(const std::string& path, size_t bytes);
    [[noreturn]] void ThrowWriteFailed(const std::string& path) const;
    void Appended(const std::string& path);

    std::map<std::string, std::shared_ptr<TFile>> Files_;
    std::set<std::string> Folders_;
    std::set<std::string> Others_;
    std::map<std::string, std::string> DanglingLinks_;
    std::map<std::string, TFault> Faults_;
    std::map<std::string, std::function<void()>> AfterAppend_;
    std::vector<TEvent> Events_;
    uint64_t NextFile_ = 1;
    int Spools_ = 0;
    int Replacements_ = 0;
    size_t StandardInputTaken_ = 0;
    TClock::time_point Start_;
    std::chrono::milliseconds Elapsed_ { 0 };
};
