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
#include "directory/SiteError.h"
#include "directory/TextEncoding.h"
#include "platform/FileSystem.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// How long the directory's scripts take from their reading of a file to
// their writing it back: the add form that waited for the id file's lock
// writes its number at once, the admin that read links.db writes it back
// within moments of emptying it.
inline constexpr std::chrono::milliseconds ScriptsTurn { 200 };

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

// A reading of links.db that failed part-way, as one does when another
// program empties the file as it is read (the admin's rewrite).
class ELinksDbReadFailed : public ESiteFileError {
public:
    using ESiteFileError::ESiteFileError;
};

// Reads links.db at `path`, its records in `columns` where they are given;
// a missing file holds nothing. Throws ELinksDbReadFailed when a read fails,
// ESiteError naming the file when it cannot be opened or is no regular file.
TLinksDbReading ReadLinksDb(TFileSystem& fileSystem, const std::string& path, std::optional<TRecordColumns> columns);
