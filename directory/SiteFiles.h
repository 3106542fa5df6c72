#pragma once

// Where a LINKS directory keeps the files an import reads and writes: its
// data folder, holding links.db, linksid.txt, validate.db and categories.db,
// and the admin folder above it, holding links.def.

#include <optional>
#include <string>

struct TSiteFiles {
    std::string LinksDb;
    std::string IdFile;
    std::string Validate;
    std::string Categories;
    std::optional<std::string> LinksDef; // only when the admin folder was named
};

// `folder` is the data folder, or the admin folder that holds it as data/.
// Throws ESiteError for a folder that is missing or holds neither.
TSiteFiles FindSiteFiles(const std::string& folder);
