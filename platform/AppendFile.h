#pragma once

// A regular file opened for appending only, never truncated beyond what this
// object itself has just written. Every block goes to the end of the file as
// it is at that moment through one append-mode write (O_APPEND,
// FILE_APPEND_DATA), so programs appending at the same time never come
// between the lines of one block. Quorvane's own writers also take turns
// through an advisory lock, so that each sees the end of the file as the
// others left it; a turn held for the whole use keeps the file's end where
// this object saw it from opening to closing. A file this object created and
// left empty is removed at Close, so a run that wrote nothing leaves nothing.
// FIFOs, sockets and devices are refused: a write to them may block without
// end, or the bytes go to no file.

#include "platform/ByteStream.h"

#include <memory>
#include <string>

class TAppendFile final : public TByteSink {
public:
    // Empty when the file does not exist and is left missing. Throws
    // EFileError (NotOpened) when it can be neither opened nor created: no
    // access, a directory, a FIFO, socket or device; (EndUnreadable) when it
    // may be written but not read and is not empty, so that whether it ends
    // inside a line cannot be seen.
    static std::unique_ptr<TAppendFile> Open(const std::string& path, TMissingFile missing, TTurns turns);
    // Open for the file at `path`, as a writer takes it.
    static TSinkOpener Opener(std::string path);

    ~TAppendFile() override;
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    void Append(std::string_view block, TBlockStart start) override;
    void Close() override;
    uint64_t BytesAppended() const override;
    std::unique_ptr<TByteSource> ReadFromStart() override;
    void TakeBackAll() override;
    std::optional<TFileIdentity> Identity() const override;

private:
    struct TNative;
    explicit TAppendFile(std::unique_ptr<TNative> native);
    std::unique_ptr<TNative> Native_;
};
