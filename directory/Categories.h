#pragma once

// The categories of a LINKS directory, from its categories.db: one line per
// category, "id|name|...", the name in the second field. The directory
// builds pages only for these names, so a record in any other category
// appears on none. Names are bytes, compared exactly; a name may hold any
// byte but LF and "|", so a message shows it through ShownInMessage.

#include "platform/ByteStream.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TCategories {
public:
    // Throws what the source throws.
    static TCategories Read(TByteSource& source);

    bool Contains(std::string_view name) const;
    // Up to `count` names nearest to `name` by the edit distance of the first
    // ClosestComparedBytes bytes of each, letter case aside, nearest first;
    // names equally near keep the file's order. The bound keeps the time to
    // the file's size times a constant however long `name` is.
    std::vector<std::string> Closest(std::string_view name, size_t count) const;
    // In the file's order.
    const std::vector<std::string>& Names() const { return Names_; }

    // Room for a path of several levels of Korean, three bytes a syllable in
    // UTF-8, while a name of ten thousand bytes is still answered in well
    // under a second from a categories.db of a megabyte.
    static constexpr size_t ClosestComparedBytes = 128;

private:
    std::vector<std::string> Names_;
    std::unordered_set<std::string> Known_;
};

// A name, or any text of the directory's, as a message shows it: its
// control bytes, NUL among them, escaped as the log escapes them on a
// terminal (conversion/ControlBytes.h).
std::string ShownInMessage(std::string_view text);
