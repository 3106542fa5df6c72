#pragma once

// The failure of a file or stream of the platform layer: what failed and the
// system's reason, in its own words ("No such file or directory", "Access is
// denied"). It knows nothing of what the file is to its user: the core and
// the directory turn it into their own errors, once for each use they make
// of a file (the link list read, links.db appended to, an id file locked).

#include <stdexcept>
#include <string>

enum class TFileFailure {
    NotOpened,     // missing, no access, a folder, or no file could be created
    NotRegular,    // a FIFO, socket or device where only a regular file may be
    NotLocked,     // the lock that writers take turns by
    ReadFailed,
    EndUnreadable, // the last byte, which says whether the file ends inside a line
    WriteFailed,
    Replaced,      // another file took its path after this one was written to
};

class EFileError : public std::runtime_error {
public:
    // `path` only where the one who asked cannot know it (a temporary
    // file's name, made as it was created).
    EFileError(TFileFailure failure, std::string reason, std::string path = {});

    TFileFailure Failure() const { return Failure_; }
    // The system's reason; empty where the failure says it all (Replaced).
    const std::string& Reason() const { return Reason_; }
    const std::string& Path() const { return Path_; }

private:
    TFileFailure Failure_;
    std::string Reason_;
    std::string Path_;
};
