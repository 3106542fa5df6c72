#pragma once

// An import as it runs: the request with links.db's encoding settled, and
// the values given for the records, the columns and the folders converted
// into it. Made once, before the check; what reads the encoding reads it
// here, so none can meet it unsettled.

#include "directory/SiteImportRequest.h"
#include "directory/TextEncoding.h"
#include "platform/ByteStream.h"

#include <optional>
#include <string>

struct TSettledImport final : TSiteImportRequest {
    // Settles the encoding: as the request names it, else as links.db's
    // bytes show, else as the list's do when neither the list's nor the
    // values' encoding is named, else the values' or UTF-8. Reads links.db
    // and maybe the list; throws ESiteError for a value links.db's encoding
    // cannot hold, or for a links.db whose bytes are valid in both.
    explicit TSettledImport(const TSiteImportRequest& request);

    TEncoding Encoding;
};

// What links.db's bytes show of its encoding; empty for ASCII only. Throws
// ESiteError for bytes valid in both, which only the user can tell apart.
std::optional<TEncoding> DbEncodingShown(TByteSource& source, const std::string& path);
