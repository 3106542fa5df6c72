#pragma once

// An existing file read from start to end, opened shared so that other
// programs may go on reading and writing it. Reads whole buffers: the text
// rules of the link list are the reader's, not this layer's.

#include "platform/ByteStream.h"

#include <memory>
#include <string>

class TInputFile final : public TByteSource {
public:
    // Opens the file named by the path bytes as given. Throws
    // EFileError (NotOpened) for a missing file, no access, an
    // empty path or a directory.
    static std::unique_ptr<TInputFile> Open(const std::string& path);
    // Opens a regular file only: a FIFO, socket or device is refused before a
    // byte is read from it, and opening one neither waits nor has an effect
    // of its own. Throws EFileError (NotOpened) as Open does.
    static std::unique_ptr<TInputFile> OpenRegular(const std::string& path);
    // The process's standard input; it stays open after this object is gone.
    static std::unique_ptr<TInputFile> StandardInput();

    ~TInputFile() override;
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    size_t Read(char* buffer, size_t capacity) override;
    std::optional<TFileIdentity> Identity() const override;

private:
    struct TNative;
    explicit TInputFile(std::unique_ptr<TNative> native);
    std::unique_ptr<TNative> Native_;
};
