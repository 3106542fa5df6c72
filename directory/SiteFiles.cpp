#include "directory/SiteFiles.h"

#include "directory/SiteError.h"

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* DataFiles[] = { "links.db", "linksid.txt", "validate.db", "categories.db" };

bool IsDataFolder(const fs::path& folder)
{
    std::error_code ignored;
    for (const char* name : DataFiles) {
        if (fs::is_regular_file(folder / name, ignored))
            return true;
    }
    return false;
}

TSiteFiles FilesIn(const fs::path& data)
{
    return { (data / "links.db").string(), (data / "linksid.txt").string(), (data / "validate.db").string(),
        (data / "categories.db").string(), std::nullopt };
}

}

TSiteFiles FindSiteFiles(const std::string& folder)
{
    const fs::path named(folder);
    std::error_code ignored;
    if (!fs::is_directory(named, ignored))
        throw ESiteError(folder + ": no such folder");
    if (IsDataFolder(named))
        return FilesIn(named);
    if (IsDataFolder(named / "data")) {
        TSiteFiles files = FilesIn(named / "data");
        files.LinksDef = (named / "links.def").string();
        return files;
    }
    throw ESiteError(folder + ": holds no directory's data (links.db, linksid.txt, validate.db, categories.db), "
                              "neither itself nor in data/");
}

bool SiteFileExists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}
