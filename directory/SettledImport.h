#pragma once

// An import as it runs: the request with links.db's encoding settled, and
// the values given for the records, the columns and the folders converted
// into it. Made once, before the check; what reads the encoding reads it
// here, so none can meet it unsettled. Where links.db's bytes settle it,
// the one reading of links.db is kept for the check.

#include "directory/LinksDbReading.h"
#include "directory/SiteImportRequest.h"
#include "directory/TextEncoding.h"

#include <memory>
#include <optional>
#include <string>

struct TSettledImport final : TSiteImportRequest {
    // Settles the encoding: as the request names it, else as links.db's
    // bytes show, else as the list's do when neither the list's nor the
    // values' encoding is named, else the values' or UTF-8. Reads links.db
    // and maybe the list; throws ESiteError for a value links.db's encoding
    // cannot hold, or for a links.db whose bytes are valid in both.
    explicit TSettledImport(const TSiteImportRequest& request);

    // links.db as read for its encoding, its records among it where
    // links.def gave their columns: the first check takes it, while
    // links.db is as it was then, and lets it go once it is done, so that
    // the writing does not hold the directory's table. Empty where the
    // request named the encoding.
    mutable std::shared_ptr<const TLinksDbReading> LinksDbRead;
    TEncoding Encoding;
};

// The encoding links.db's bytes show (DetectEncodings' answer), named by
// `path`; empty for ASCII only. Throws ESiteError for bytes valid in both,
// which only the user can tell apart.
std::optional<TEncoding> DbEncodingShown(TDetectedEncoding shown, const std::string& path);
