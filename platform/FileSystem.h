#pragma once

// Every call to the operating system that a run, an import into a directory
// or an export makes for its files, behind one table: what is at a path,
// files opened to read, to append, to replace whole and to lock, standard
// input read or kept for a second reading, the time it waits and the day it
// is. The system's is one implementation (platform/SystemFileSystem.h),
// memory another (testkit/MemoryFileSystem.h), so that each runs in a test
// without a folder, a process or a real wait. Failures are EFileError
// (platform/FileError.h); the user of each file says what they mean.

#include "platform/ByteStream.h"
#include "platform/LockedFile.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What is at a path, symbolic links followed.
enum class TPathKind { Missing, Regular, Folder, Other, DanglingLink };

struct TPathLook {
    TPathKind Kind = TPathKind::Missing;
    std::optional<TFileIdentity> Identity; // of a regular file
    std::string LinkTarget;                 // of a dangling link, as it reads
    // When a regular file's bytes last changed, on the clock of Now.
    std::optional<std::chrono::steady_clock::time_point> Modified;
    // A regular file's length in bytes.
    std::optional<uint64_t> Size;
};

enum class TFileKinds {
    Any,         // whatever opens: a FIFO, a device, standard input's file
    RegularOnly, // a FIFO, socket or device is refused before a byte is read
};

// A file written whole or not at all, as platform/ReplacedFile.h writes it:
// the bytes go into a new file beside the one they replace, which takes its
// place at Commit with the old one's permissions; until then the old file
// stays as it was, and a new file not committed goes with this object.
class TReplacingFile {
public:
    virtual ~TReplacingFile() = default;
    // Where the new file lies until Commit, for a stop by a signal to remove.
    virtual const std::string& NewPath() const = 0;
    // Throws EFileError (WriteFailed).
    virtual void Write(std::string_view bytes) = 0;
    // The new file on the disk and in the old one's place. Throws EFileError
    // (WriteFailed), the old file then as it was.
    virtual void Commit() = 0;
};

class TFileSystem {
public:
    using TClock = std::chrono::steady_clock;

    virtual ~TFileSystem() = default;

    // Never fails: what cannot be looked at is missing.
    virtual TPathLook LookAtPath(const std::string& path) = 0;
    // The file's bytes from its start, as platform/InputFile.h opens them.
    // Throws EFileError (NotOpened); its reads throw (ReadFailed).
    virtual std::unique_ptr<TByteSource> OpenToRead(const std::string& path, TFileKinds kinds) = 0;
    // The process's standard input from where earlier readings left it, as
    // platform/InputFile.h gives it; it stays open after the source goes.
    // Its reads throw EFileError (ReadFailed).
    virtual std::unique_ptr<TByteSource> OpenStandardInput() = 0;
    // The file opened for appending as platform/AppendFile.h opens it: empty
    // when it is missing and left missing. Throws EFileError (NotOpened,
    // NotLocked, EndUnreadable).
    virtual std::unique_ptr<TByteSink> OpenToAppend(const std::string& path, TMissingFile missing, TTurns turns) = 0;
    // A new file beside the one at `path` (a symbolic link followed on
    // POSIX, its target replaced) that replaces it, or a missing one, once
    // committed (TReplacingFile). Throws EFileError (NotOpened) naming the
    // new file.
    virtual std::unique_ptr<TReplacingFile> OpenToReplace(const std::string& path) = 0;
    // The file locked against its other writers, waiting for them; a missing
    // file is created empty, with the owner, group and permissions (but
    // execution) of the file at `createdLike`, or of its folder when it is
    // missing, as far as the system lets the process give them. Throws
    // EFileError (NotOpened, NotRegular, NotLocked).
    virtual std::unique_ptr<TLockedFile> Lock(const std::string& path, const std::string& createdLike) = 0;
    // A look at a file that its writers lock: at most `limit` bytes from its
    // start, empty for a missing file. Waits for a writer where the system's
    // locks keep readers out (Windows). Throws EFileError (NotOpened,
    // NotRegular, NotLocked, ReadFailed).
    virtual std::optional<std::string> PeekLocked(const std::string& path, size_t limit) = 0;
    // A new, empty file of the user's own among the temporary files, only
    // its owner may read; returns its path. Throws EFileError (NotOpened).
    virtual std::string CreateSpoolFile() = 0;
    // The process's whole standard input copied into the file at `path`.
    // Throws EFileError (ReadFailed for standard input, WriteFailed for the
    // copy).
    virtual void SpoolStandardInput(const std::string& path) = 0;
    // Removes the file at `path`; nothing when there is none.
    virtual void RemoveFile(const std::string& path) = 0;
    // The bytes the process may still write on the file system that holds
    // the file or folder at `path` (or would hold the missing file); empty
    // when the system does not say.
    virtual std::optional<uint64_t> FreeSpace(const std::string& path) = 0;

    // The time the waits measure; it never goes back.
    virtual TClock::time_point Now() = 0;
    // The calendar's time now, in seconds since 1970 (UTC): the day a run
    // writes as today. The system's clock, which its user may set back.
    virtual int64_t CalendarTime() = 0;
    // Returns once `duration` has passed by Now.
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};
