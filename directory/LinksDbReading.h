#pragma once

// links.db read once for an import: its records' ids and addresses where
// the layout's columns hold them, the end of its last line, what its bytes
// show of their encoding and how many there are; and how the file looked as
// it was read, so that a later step takes all of it again, without reading
// links.db a second time, while the file is as it was. Knows nothing of the
// list or of the other files of the directory.

#include "conversion/base/Conversion.h"
#include "conversion/records/RecordLayout.h"
#include "directory/DirectoryLinks.h"
#include "directory/TextEncoding.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>

struct TLinksDbReading {
    // The records, where the reading was given their columns.
    std::optional<TDirectoryLinks> Links;
    TRecordColumns Columns;
    // How the last line that has a line break ends.
    std::optional<TLineEnd> LastLineEnd;
    TDetectedEncoding Encoding = TDetectedEncoding::Ascii;
    uint64_t Bytes = 0;
    // Whether the bytes end in a line break, as none do.
    bool EndsInLineBreak = true;
    // How the file looked as it was read: empty when it changed meanwhile.
    std::optional<TPathLook> Look;

    // Whether links.db at `path` looks as it did when it was read: the same
    // file (or none), of the same length, last changed at the same time.
    bool Unchanged(TFileSystem& fileSystem, const std::string& path) const;
};

// Reads links.db at `path`, its records in `columns` where they are given;
// a missing file holds nothing. Throws ESiteError naming the file when it
// cannot be read or is no regular file.
TLinksDbReading ReadLinksDb(TFileSystem& fileSystem, const std::string& path, std::optional<TRecordColumns> columns);
