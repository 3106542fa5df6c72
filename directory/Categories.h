#pragma once

// The categories of a LINKS directory, from its categories.db: one line per
// category, "id|name|...", the name in the second field. The directory
// builds pages only for these names, so a record in any other category
// appears on none. Names are bytes, compared exactly.

#include "conversion/ByteStream.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TCategories {
public:
    // Throws what the source throws.
    static TCategories Read(TByteSource& source);

    bool Contains(std::string_view name) const;
    // Up to `count` names nearest to `name` by edit distance, letter case
    // aside, nearest first; names equally near keep the file's order.
    std::vector<std::string> Closest(std::string_view name, size_t count) const;
    // In the file's order.
    const std::vector<std::string>& Names() const { return Names_; }

private:
    std::vector<std::string> Names_;
    std::unordered_set<std::string> Known_;
};
