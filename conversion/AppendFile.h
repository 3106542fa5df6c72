#pragma once

// A file opened for appending only, created empty when missing, never
// truncated beyond what this object itself has just written. Every block goes
// to the end of the file as it is at that moment through one append-mode
// write (O_APPEND, FILE_APPEND_DATA), so programs appending at the same time
// never come between the lines of one block. Quorvane's own writers also
// take turns through an advisory lock, so that each sees the end of the file
// as the others left it.

#include "ByteStream.h"

#include <memory>
#include <string>

class TAppendFile final : public TByteSink {
public:
    // Throws ELinkConversionError (DbNotOpened) when the file can be neither
    // opened nor created: a read-only file, a folder that cannot be written,
    // a directory of that name.
    static std::unique_ptr<TAppendFile> Open(const std::string& path);

    ~TAppendFile() override;
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    void Append(std::string_view block, TBlockStart start) override;
    void Close() override;

private:
    struct TNative;
    explicit TAppendFile(std::unique_ptr<TNative> native);
    std::unique_ptr<TNative> Native_;
};
