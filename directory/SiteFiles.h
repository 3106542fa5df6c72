#pragma once

// Where a LINKS directory keeps the files an import reads and writes: its
// data folder, holding links.db, linksid.txt, validate.db and categories.db,
// and the admin folder above it, holding links.def.

#include "conversion/ByteStream.h"
#include "conversion/Conversion.h"
#include "conversion/InputFile.h"
#include "directory/SiteError.h"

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

bool SiteFileExists(const std::string& path);

// Reads the directory's file at `path` with `read(TByteSource&)`; a file that
// is missing holds nothing and is not read. Throws ESiteError naming the
// file when it cannot be read.
template <typename TRead>
void ReadSiteFile(const std::string& path, TRead read)
{
    if (!SiteFileExists(path))
        return;
    try {
        std::unique_ptr<TInputFile> file = TInputFile::Open(path);
        read(*file);
    } catch (const ELinkConversionError& failure) {
        throw ESiteError(path + ": " + failure.what());
    }
}
