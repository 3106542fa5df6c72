#pragma once

// A file written whole or not at all: its bytes go into a new file beside
// it, in the same folder so that one rename puts them in its place, and
// replace it only once all are written and on the disk. Until then the file
// at the path, where there is one, stays as it was; a replacement not
// finished (a failed write, an exception) is removed. A symbolic link at the
// path is followed on POSIX systems: its target is replaced and the link
// stays. The new file
// has the permissions of the file it replaces, or those a new file gets
// (the umask) where there was none. Knows nothing of what the bytes are;
// a signal's removal of the new file is its caller's (platform/StopSignals.h).

#include <string>
#include <string_view>

class TReplacedFile {
public:
    // Nothing is created yet.
    explicit TReplacedFile(std::string path);
    // Removes the new file unless it replaced the old one.
    ~TReplacedFile();
    TReplacedFile(const TReplacedFile&) = delete;
    TReplacedFile& operator=(const TReplacedFile&) = delete;

    // Creates the new file and returns its path. Throws EFileError
    // (NotOpened) naming the new file.
    std::string Create();
    // Throws EFileError (WriteFailed).
    void Write(std::string_view bytes);
    // The new file on the disk and in the old one's place. Throws EFileError
    // (WriteFailed).
    void Replace();

private:
    std::string Path_;      // where the file lies, links followed
    std::string Temporary_; // the new file, empty once it has replaced the old
    void* Handle_ = nullptr;
    int Descriptor_ = -1;
};
