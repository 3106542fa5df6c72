#pragma once

// The record lines of a directory's file in the order of their category,
// those of one category in the order they came, so that an export writes
// each category's folder once: categories are ordered as paths, name by
// name ("Arts", "Arts/Music", "Arts-Crafts"), empty names between slashes
// left out as the folders leave them out, so that every folder's links and
// folders come together. Lines are sorted in runs held
// in memory; once a run passes its bytes it is kept sorted in a spool file,
// and the runs are merged when read, so memory stays bounded whatever the
// size of the file. Knows nothing of what the lines become.

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
        // The category's place in the line, found once.
        uint32_t CategoryOffset;
        uint32_t CategoryLength;
    };

    std::string_view LineAt(const TLine& line) const { return std::string_view(Bytes_).substr(line.Offset, line.Length); }
    std::string_view CategoryAt(const TLine& line) const
    {
        return std::string_view(Bytes_).substr(line.Offset + line.CategoryOffset, line.CategoryLength);
    }
    void SortRun();
    void Spill();
    void MergeSpools(const std::function<void(std::string_view line)>& take);

    TFileSystem& FileSystem_;
    size_t CategoryColumn_;
    size_t RunBytes_;
    std::string Bytes_; // the run's lines, one after the other
    std::vector<TLine> Lines_;
    std::vector<std::string> Spools_; // sorted runs, in the order they came
};
