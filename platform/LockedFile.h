#pragma once

// A small file that its writers take turns at through the system's
// exclusive advisory lock, held by this object from its opening to its end
// (a LINKS directory's id file is one). What it reads and writes is the
// whole file from its start: it never appends, and cuts the file only when
// it is told to replace it.

#include <cstddef>
#include <string>
#include <string_view>

class TLockedFile {
public:
    // Gives up the lock. A file that the opening created and that was left
    // empty, never written, is removed first, so that it is as it was.
    virtual ~TLockedFile() = default;

    // The file's bytes from its start, at most `limit` of them. Throws
    // EFileError (ReadFailed).
    virtual std::string ReadFromStart(size_t limit) = 0;
    // Writes `text` over the file's first bytes, in place, and makes it
    // durable before it returns. Throws EFileError (WriteFailed).
    virtual void WriteFromStart(std::string_view text) = 0;
    // Writes `text` as the whole file, which then ends after it, and makes
    // it durable before it returns. Throws EFileError (WriteFailed).
    virtual void Replace(std::string_view text) = 0;
};
