#pragma once

// Where a LINKS directory keeps the files an import reads and writes: its
// data folder, holding links.db, linksid.txt, validate.db and categories.db,
// and the admin folder above it, holding links.def. Only regular files (or
// links to them) are read or written: a FIFO would hold the run without end,
// a device is no file at all, and a link that names nothing would be created
// anew in its target's place.

#include "conversion/base/Conversion.h"
#include "conversion/lines/InputSource.h"
#include "directory/SiteError.h"
#include "platform/ByteStream.h"
#include "platform/FileSystem.h"
#include "platform/PathInFolder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TSiteFiles {
    std::string LinksDb;
    std::string IdFile;
    std::string Validate;
    std::string Categories;
    // Where the admin folder was named, or the data folder of an admin
    // folder that holds a links.def.
    std::optional<std::string> LinksDef;
};

// `folder` is the data folder, or the admin folder (the one that holds
// links.def or links.cfg) with the data folder as its data/. A data folder
// named takes the links.def of the folder above it, where there is one, as
// the directory's scripts read the records the way it says. Throws
// ESiteError for a folder that is missing or holds neither.
TSiteFiles FindSiteFiles(TFileSystem& fileSystem, const std::string& folder);

// Refuses, before any is opened: a file that is there but is no regular
// file, a symbolic link that names nothing, and one file given for two.
// Throws ESiteError naming the file.
void RefuseUnusableSiteFiles(TFileSystem& fileSystem, const TSiteFiles& files);

// Throws ESiteError naming `path` unless it is missing or a regular file.
void RefuseUnlessRegularOrMissing(TFileSystem& fileSystem, const std::string& path);

// A source's bytes passed on as they are, counted: what a reader of a
// directory's file saw of it, to tell later whether another program has
// changed it since.
class TCountedSource final : public TByteSource {
public:
    explicit TCountedSource(TByteSource& source)
        : Source_(source)
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        size_t read = Source_.Read(buffer, capacity);
        if (read > 0) {
            Bytes_ += read;
            LastByte_ = buffer[read - 1];
        }
        return read;
    }
    std::optional<TFileIdentity> Identity() const override { return Source_.Identity(); }

    uint64_t Bytes() const { return Bytes_; }
    // Whether the bytes read end in a line break, as none do.
    bool EndsInLineBreak() const { return Bytes_ == 0 || LastByte_ == '\n'; }

private:
    TByteSource& Source_;
    uint64_t Bytes_ = 0;
    char LastByte_ = 0;
};

// Reads the directory's file at `path` with `read(TByteSource&)`; a file that
// is missing holds nothing and is not read. Throws ESiteError naming the
// file when it cannot be read or is no regular file.
template <typename TRead>
void ReadSiteFile(TFileSystem& fileSystem, const std::string& path, TRead read)
{
    RefuseUnlessRegularOrMissing(fileSystem, path);
    if (fileSystem.LookAtPath(path).Kind == TPathKind::Missing)
        return;
    try {
        // Read as the list is: its failures say "cannot open" and "cannot read".
        std::unique_ptr<TByteSource> file
            = TInputSource::Open([&] { return fileSystem.OpenToRead(path, TFileKinds::RegularOnly); });
        read(*file);
    } catch (const ELinkConversionError& failure) {
        throw ESiteFileError(path + ": " + failure.what());
    }
}
