#include "directory/LinkPlacement.h"

#include "directory/DirectoryDate.h"

#include <algorithm>

namespace {

// The root folders the browsers write into their bookmark files, in English
// and in Korean: Chrome's and Edge's (bar, other, mobile), Firefox's
// (toolbar, menu, other), Internet Explorer's and Safari's favorites.
constexpr std::string_view RootFolderNames[] = {
    "Bookmarks bar",
    "Other bookmarks",
    "Mobile bookmarks",
    "Bookmarks Toolbar",
    "Bookmarks Menu",
    "Favorites",
    "Favorites bar",
    "Other favorites",
    "Mobile favorites",
    "Favourites",
    "북마크바",
    "북마크 바",
    "기타 북마크",
    "모바일 북마크",
    "북마크 도구 모음",
    "북마크 메뉴",
    "즐겨찾기",
    "즐겨찾기 모음",
    "즐겨찾기 표시줄",
    "기타 즐겨찾기",
    "모바일 즐겨찾기",
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Whether `path` is `folder` or a folder under it.
bool IsUnder(std::string_view path, std::string_view folder)
{
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

}

TLinkPlacement::TLinkPlacement(TPlacementRules rules, TEncoding encoding)
    : Rules_(std::move(rules))
{
    for (std::string_view name : RootFolderNames)
        RootNames_.push_back(ConvertText(name, TEncoding::Utf8, encoding));
    RootNames_.insert(RootNames_.end(), Rules_.RootFolders.begin(), Rules_.RootFolders.end());
}

std::string_view TLinkPlacement::RootFolderOf(std::string_view folder, bool markedRoot) const
{
    std::string_view first = folder.substr(0, folder.find('/'));
    bool root = markedRoot
        || std::any_of(RootNames_.begin(), RootNames_.end(), [first](const std::string& name) { return EqualsIgnoringCase(first, name); });
    return root ? first : std::string_view();
}

std::string_view TLinkPlacement::BelowRootFolder(std::string_view folder, bool markedRoot) const
{
    std::string_view root = RootFolderOf(folder, markedRoot);
    return root.empty() && !markedRoot ? folder : folder.substr(std::min(folder.size(), root.size() + 1));
}

// The longest mapping that holds the folder, by its path below its root or
// by its whole path.
const TFolderMapping* TLinkPlacement::MappingOf(std::string_view folder, bool markedRoot) const
{
    std::string_view below = BelowRootFolder(folder, markedRoot);
    const TFolderMapping* found = nullptr;
    for (const TFolderMapping& mapping : Rules_.FolderMappings) {
        if ((IsUnder(below, mapping.Folder) || IsUnder(folder, mapping.Folder))
            && (!found || mapping.Folder.size() > found->Folder.size()))
            found = &mapping;
    }
    return found;
}

std::string TLinkPlacement::CategoryOf(std::string_view folder, bool markedRoot) const
{
    if (const TFolderMapping* mapping = MappingOf(folder, markedRoot))
        return mapping->Category;
    if (!Rules_.FolderCategories)
        return {};
    std::string category(BelowRootFolder(folder, markedRoot));
    if (Rules_.SpacesAsUnderscores)
        std::replace(category.begin(), category.end(), ' ', '_');
    return category;
}

std::string TLinkPlacement::DateOf(std::optional<int64_t> addedAt) const
{
    if (!Rules_.DatesAdded || !addedAt || *addedAt < 0)
        return {};
    return DirectoryDateOf(*addedAt);
}
