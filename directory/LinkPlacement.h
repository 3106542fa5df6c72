#pragma once

// Where an import puts a link that comes with a folder and the date it was
// added, as a browser's bookmark file gives them: the category its folder
// becomes, in the directory's subcategory form ("Computers/Linux"), and the
// date in the directory's form. A browser's own root folders ("Bookmarks
// bar", "Other bookmarks", "즐겨찾기 모음" ...) hold the user's folders and
// are no category themselves. Knows nothing of links.db or categories.db:
// whether a category has a page is the import's to check.

#include "directory/TextEncoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A folder path (names joined with "/") and the category it and the folders
// under it take.
struct TFolderMapping {
    std::string Folder;
    std::string Category;
};

struct TPlacementRules {
    // A link below a root folder takes its folder path as its category.
    bool FolderCategories = false;
    // A folder path taken as a category has its spaces as "_", as the
    // directory spells its categories ("Mozilla Firefox": Mozilla_Firefox).
    bool SpacesAsUnderscores = false;
    std::vector<TFolderMapping> FolderMappings;
    // Names of first-level folders that are roots besides the browsers'
    // own, matched as those are, ignoring ASCII case.
    std::vector<std::string> RootFolders;
    // A link takes the date it was added, where it has a plausible one.
    bool DatesAdded = false;
};

class TLinkPlacement {
public:
    // The folder names and mappings are in `encoding`, the directory's. No
    // date is bounded by today: the export writes every date the directory
    // holds, and its import takes each back.
    TLinkPlacement(TPlacementRules rules, TEncoding encoding);

    // The category of a link in `folder`; empty: the run's. `markedRoot`:
    // its outermost folder is marked a browser's root, whatever its name.
    std::string CategoryOf(std::string_view folder, bool markedRoot = false) const;
    // The date of a link added at `addedAt` (seconds since 1970), in local
    // time; empty: the run's, also for a date of a year not of four digits,
    // the only one the directory's form holds. The reader gives no date for
    // an ADD_DATE of 0, a tool's "unknown".
    std::string DateOf(std::optional<int64_t> addedAt) const;
    // Whether a link may be placed other than the run's values place it.
    bool PlacesLinks() const
    {
        return Rules_.FolderCategories || !Rules_.FolderMappings.empty() || Rules_.DatesAdded;
    }

    // The path below the root folder it begins with; the whole path when it
    // begins with none, empty for a root folder itself.
    std::string_view BelowRootFolder(std::string_view folder, bool markedRoot = false) const;
    // The root folder `folder` begins with, by its mark, its name or the
    // rules; empty when it begins with none. For saying which were taken.
    std::string_view RootFolderOf(std::string_view folder, bool markedRoot = false) const;

private:
    const TFolderMapping* MappingOf(std::string_view folder, bool markedRoot) const;

    TPlacementRules Rules_;
    std::vector<std::string> RootNames_; // in the directory's encoding
};
