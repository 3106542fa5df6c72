#pragma once

// A directory's links.db written out again: as a browser's bookmark file,
// its categories as folders, or as the two-line link list. The records are
// read through the directory's layout, their values decoded from the
// directory's escapes and converted from links.db's encoding into the
// file's. links.db is read once for a bookmark file, its records and what
// its bytes show of their encoding together (and its spools, see
// RecordsByCategory.h); the list, written as links.db is read, reads it
// first for its encoding where that is asked. Memory stays bounded
// whatever its size.

#include "conversion/records/RecordLayout.h"
#include "directory/RecordsByCategory.h"
#include "directory/SiteFindings.h"
#include "directory/TextEncoding.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class TExportFormat {
    Bookmarks,
    // The two-line list; a record whose values the list cannot carry is left out.
    LinkList,
};

struct TDirectoryExport {
    TFileSystem* FileSystem = nullptr;
    std::string LinksDb;
    TRecordLayout Layout = TRecordLayout::Standard();
    // Empty: as links.db's bytes show, which its reader looks at
    // (TDirectoryExporter::EncodingShown) and its user settles.
    std::optional<TEncoding> DbEncoding = TEncoding::Utf8;
    TEncoding FileEncoding = TEncoding::Utf8;
    TExportFormat Format = TExportFormat::Bookmarks;
};

struct TExportResult {
    int64_t LinksWritten = 0;
    // The records left out, by id: a list cannot carry their values.
    TSiteFindings LeftOut;
};

// The export in its two steps: links.db read for all the file needs before
// its first byte is written, then the file written. A caller can thus
// settle links.db's encoding from its bytes, and open the file to write,
// between the two.
class TDirectoryExporter {
public:
    // Reads links.db: for a bookmark file its records, and, where the
    // request names no encoding, what its bytes show of it. Throws
    // ESiteError for a links.db that cannot be read, EFileError for a spool
    // that cannot be written.
    explicit TDirectoryExporter(const TDirectoryExport& request);
    ~TDirectoryExporter();
    TDirectoryExporter(const TDirectoryExporter&) = delete;
    TDirectoryExporter& operator=(const TDirectoryExporter&) = delete;

    // Where the request named no encoding: DetectEncodings' answer over
    // links.db, but Cp949 also for bytes valid in neither encoding, which
    // are not looked at further once they cannot be UTF-8.
    TDetectedEncoding EncodingShown() const { return EncodingShown_; }

    // The bytes of the file go to `output`, in pieces; the values are taken
    // as `dbEncoding` where the request named none. Once only. Throws
    // ESiteFileError naming links.db and the record for a value not valid
    // in links.db's encoding, ESiteError for a links.db that cannot be
    // read, EFileError for a spool that cannot be read, and what `output`
    // throws.
    TExportResult Write(const std::function<void(std::string_view bytes)>& output,
        std::optional<TEncoding> dbEncoding = std::nullopt);

private:
    TDirectoryExport Request_;
    std::unique_ptr<TRecordsByCategory> Sorted_; // a bookmark file's records
    TDetectedEncoding EncodingShown_ = TDetectedEncoding::Ascii;
};

// Both steps, for a request that names links.db's encoding.
TExportResult ExportDirectory(const TDirectoryExport& request, const std::function<void(std::string_view bytes)>& output);
