#pragma once

// A directory's links.db written out again: as a browser's bookmark file,
// its categories as folders, or as the two-line link list. The records are
// read through the directory's layout, their values decoded from the
// directory's escapes and converted from links.db's encoding into the
// file's. Reads links.db once (and its spools, see RecordsByCategory.h), so
// memory stays bounded whatever its size.

#include "conversion/records/RecordLayout.h"
#include "directory/SiteFindings.h"
#include "directory/TextEncoding.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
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
    TEncoding DbEncoding = TEncoding::Utf8;
    TEncoding FileEncoding = TEncoding::Utf8;
    TExportFormat Format = TExportFormat::Bookmarks;
};

struct TExportResult {
    int64_t LinksWritten = 0;
    // The records left out, by id: a list cannot carry their values.
    TSiteFindings LeftOut;
};

// The bytes of the file written go to `output`, in pieces. Throws ESiteError
// for a links.db that cannot be read, and ETextNotConverted for a value not
// valid in links.db's encoding.
TExportResult ExportDirectory(const TDirectoryExport& request, const std::function<void(std::string_view bytes)>& output);
