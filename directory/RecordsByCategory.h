#pragma once

// The record lines of a directory's file in the order of their category,
// those of one category in the order they came, so that an export writes
// each category's folder once: categories are ordered as paths, name by
// name ("Arts", "Arts/Music", "Arts-Crafts"), empty names between slashes
// left out as the folders leave them out, so that every folder's links and
// folders come together. Lines are sorted in runs held in memory; once a
// run passes its bytes it is kept sorted in a spool file, and the runs are
// merged when read, the last one from memory, so memory stays bounded
// whatever the size of the file. A run orders the few categories it holds
// once and puts its lines in their order by counting, so that no line is
// compared name by name with another. Knows nothing of what the lines
// become.

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Whether the category `a` comes before `b`, name by name, each name by its
// bytes, a path before the paths below it.
bool CategoryBefore(std::string_view a, std::string_view b);

class TRecordsByCategory {
public:
    static constexpr size_t RunBytes = 16 * 1024 * 1024;

    // The category is the field `categoryColumn` of each line, from 0.
    TRecordsByCategory(TFileSystem& fileSystem, size_t categoryColumn, size_t runBytes = RunBytes);
    ~TRecordsByCategory();
    TRecordsByCategory(const TRecordsByCategory&) = delete;
    TRecordsByCategory& operator=(const TRecordsByCategory&) = delete;

    // A line without its line break. Throws EFileError for a spool that
    // cannot be written.
    void Add(std::string_view line);

    // Calls `take` for each line added, in the order of their categories.
    // Throws EFileError for a spool that cannot be read.
    void ForEach(const std::function<void(std::string_view line)>& take);

private:
    struct TLine {
        size_t Offset;
        size_t Length;
        // The run's category the line has, its place in Categories_.
        uint32_t Category;
    };
    struct TCategoryHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    std::string_view LineAt(const TLine& line) const { return std::string_view(Bytes_).substr(line.Offset, line.Length); }
    uint32_t CategoryOf(std::string_view line);
    void SortRun();
    void ForgetRun();
    void Spill();
    void MergeSpools(const std::function<void(std::string_view line)>& take);

    TFileSystem& FileSystem_;
    size_t CategoryColumn_;
    size_t RunBytes_;
    std::string Bytes_; // the run's lines, one after the other
    std::vector<TLine> Lines_;
    // The run's categories, each once, by its bytes; a name's place in
    // Categories_. The names live in the map's keys, which never move.
    std::unordered_map<std::string, uint32_t, TCategoryHash, std::equal_to<>> CategoryPlaces_;
    std::vector<const std::string*> Categories_;
    size_t CategoryBytes_ = 0; // what the categories cost the run
    uint32_t LastCategory_ = 0;
    std::vector<std::string> Spools_; // sorted runs, in the order they came
};
