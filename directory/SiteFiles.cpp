#include "directory/SiteFiles.h"

#include "directory/SiteError.h"
#include "platform/Translation.h"

#include <utility>
#include <vector>

namespace {

constexpr const char* DataFiles[] = { "links.db", "linksid.txt", "validate.db", "categories.db" };
// The files that only an admin folder holds: a stray links.db there (a
// keeper's backup) must not make it pass for the data folder.
constexpr const char* AdminFiles[] = { "links.def", "links.cfg" };

bool HoldsAny(TFileSystem& fileSystem, const std::string& folder, const auto& names)
{
    for (const char* name : names) {
        if (fileSystem.LookAtPath(PathInFolder(folder, name)).Kind == TPathKind::Regular)
            return true;
    }
    return false;
}

// links.def in the admin folder that holds the data folder `data`:
// "site/links.def" for "site/data", "links.def" for "data"; for a folder
// written as "." or "..", which has no name to drop, "./../links.def".
std::string LinksDefBeside(const std::string& data)
{
    // '/' separates on every system; Windows has '\\' and a drive's colon too.
    const char separator = PathInFolder("a", "b")[1];
    auto separates = [separator](char c) { return c == '/' || c == separator; };
    size_t end = data.size();
    while (end > 0 && separates(data[end - 1]))
        --end;
    size_t start = end;
    while (start > 0 && !separates(data[start - 1]) && !(separator == '\\' && data[start - 1] == ':'))
        --start;
    std::string_view name = std::string_view(data).substr(start, end - start);
    if (name.empty() || name == "." || name == "..")
        return PathInFolder(PathInFolder(data, ".."), "links.def");
    return data.substr(0, start) + "links.def";
}

// LinksDef stays empty here; FindSiteFiles fills it in when the folder named is the one above
// data/.
TSiteFiles FilesIn(const std::string& data)
{
    return { PathInFolder(data, "links.db"), PathInFolder(data, "linksid.txt"), PathInFolder(data, "validate.db"),
        PathInFolder(data, "categories.db"), std::nullopt };
}

std::string Refusal(const std::string& path, const TPathLook& look)
{
    switch (look.Kind) {
    case TPathKind::Folder:
        return path + ": " + _("is a folder, not a file");
    case TPathKind::Other:
        return path + ": " + _("not a regular file (a FIFO, socket or device)");
    case TPathKind::DanglingLink:
        return path + ": " + Substitute(_("a symbolic link to \"%1\", which names no file"), { look.LinkTarget });
    // Both callers refuse only kinds other than Missing and Regular, so these two never need a
    // text.
    default:
        return {};
    }
}

}

TSiteFiles FindSiteFiles(TFileSystem& fileSystem, const std::string& folder)
{
    if (fileSystem.LookAtPath(folder).Kind != TPathKind::Folder)
        throw ESiteError(folder + ": " + _("no such folder"));
    std::string data = PathInFolder(folder, "data");
    if (HoldsAny(fileSystem, folder, AdminFiles) && fileSystem.LookAtPath(data).Kind == TPathKind::Folder) {
        TSiteFiles files = FilesIn(data);
        files.LinksDef = PathInFolder(folder, "links.def");
        return files;
    }
    if (HoldsAny(fileSystem, folder, DataFiles)) {
        TSiteFiles files = FilesIn(folder);
        std::string beside = LinksDefBeside(folder);
        if (fileSystem.LookAtPath(beside).Kind != TPathKind::Missing)
            files.LinksDef = beside;
        return files;
    }
    if (HoldsAny(fileSystem, data, DataFiles)) {
        TSiteFiles files = FilesIn(data);
        files.LinksDef = PathInFolder(folder, "links.def");
        return files;
    }
    throw ESiteError(folder + ": "
        + _("holds no directory's data (links.db, linksid.txt, validate.db, categories.db), neither itself nor in "
            "data/"));
}

void RefuseUnlessRegularOrMissing(TFileSystem& fileSystem, const std::string& path)
{
    TPathLook look = fileSystem.LookAtPath(path);
    if (look.Kind != TPathKind::Missing && look.Kind != TPathKind::Regular)
        throw ESiteFileError(Refusal(path, look));
}

void RefuseUnusableSiteFiles(TFileSystem& fileSystem, const TSiteFiles& files)
{
    // What each file is to the directory, and the option that names it
    // where there is one: the same path may stand for two of them.
    struct TSiteFile {
        const std::string* Path;
        const char* Role;
    };
    const TSiteFile roles[] = { { &files.LinksDb, "links.db (--db)" }, { &files.IdFile, "linksid.txt (--id-file)" },
        { &files.Validate, "validate.db" }, { &files.Categories, "categories.db (--categories)" },
        { files.LinksDef ? &*files.LinksDef : nullptr, "links.def" } };
    std::vector<std::pair<const TSiteFile*, TFileIdentity>> seen;
    for (const TSiteFile& file : roles) {
        const std::string* path = file.Path;
        if (!path)
            continue;
        TPathLook look = fileSystem.LookAtPath(*path);
        if (look.Kind != TPathKind::Missing && look.Kind != TPathKind::Regular)
            throw ESiteFileError(Refusal(*path, look));
        if (!look.Identity)
            continue;
        // The id file's lock and links.db's are two locks on one file then:
        // the run would wait for itself.
        for (const auto& [earlier, identity] : seen) {
            if (identity == *look.Identity)
                // TRANSLATORS: %1 and %3 paths, %2 and %4 what they are to the directory, as "links.db (--db)".
                throw ESiteFileError(Substitute(_("%1 as %2 and %3 as %4 are one file: the directory keeps them apart"),
                    { *path, file.Role, *earlier->Path, earlier->Role }));
        }
        seen.emplace_back(&file, *look.Identity);
    }
}
