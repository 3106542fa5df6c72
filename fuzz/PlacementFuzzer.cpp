// The folder placement: whatever the folder path, its category is the path
// itself or the path below its first folder, that first folder being the
// root the placement names; a mapping of the folder below the root wins;
// the spaces of a category taken from a path are "_" where asked. The
// first byte chooses the rules, the rest is the path.

#include "directory/LinkPlacement.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool markedRoot = data[0] & 1;
    const bool underscores = data[0] & 2;
    const bool mapped = data[0] & 4;
    const bool namedRoot = data[0] & 8;
    std::string_view folder(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string_view first = folder.substr(0, folder.find('/'));

    TPlacementRules rules;
    rules.FolderCategories = true;
    rules.SpacesAsUnderscores = underscores;
    if (namedRoot)
        rules.RootFolders.emplace_back(first);
    TLinkPlacement plain(rules, TEncoding::Utf8);

    std::string_view root = plain.RootFolderOf(folder, markedRoot);
    FUZZ_CHECK(root.empty() || root == first);
    if (markedRoot || namedRoot)
        FUZZ_CHECK(root == first);
    std::string_view below = plain.BelowRootFolder(folder, markedRoot);
    std::string_view expected = root.empty() && !markedRoot ? folder : folder.substr(std::min(folder.size(), first.size() + 1));
    FUZZ_CHECK(below == expected);

    std::string category = plain.CategoryOf(folder, markedRoot);
    std::string spelled(below);
    if (underscores)
        std::replace(spelled.begin(), spelled.end(), ' ', '_');
    FUZZ_CHECK(category == spelled);

    std::string_view belowFirst = below.substr(0, below.find('/'));
    if (mapped && !belowFirst.empty()) {
        rules.FolderMappings.push_back({ std::string(belowFirst), "Mapped/Category" });
        TLinkPlacement withMapping(rules, TEncoding::Utf8);
        FUZZ_CHECK(withMapping.CategoryOf(folder, markedRoot) == "Mapped/Category");
    }
    return 0;
}
