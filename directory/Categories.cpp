#include "directory/Categories.h"

#include "conversion/lines/ControlBytes.h"
#include "conversion/lines/DataLines.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

char Folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Levenshtein distance over bytes, ASCII letter case aside, in one row of
// `row`'s memory; empty when it is above `limit`. No cell of a row is smaller
// than the smallest of the row before, so once every cell has passed the
// limit the distance has too, and most names far from the one asked for are
// left after a few rows.
std::optional<size_t> EditDistance(std::string_view a, std::string_view b, size_t limit, std::vector<size_t>& row)
{
    if (std::max(a.size(), b.size()) - std::min(a.size(), b.size()) > limit)
        return std::nullopt;
    row.resize(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        size_t smallest = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t substitution = diagonal + (Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({ row[j] + 1, row[j - 1] + 1, substitution });
            smallest = std::min(smallest, row[j]);
        }
        if (smallest > limit)
            return std::nullopt;
    }
    if (row[b.size()] > limit)
        return std::nullopt;
    return row[b.size()];
}

}

TCategories TCategories::Read(TByteSource& source)
{
    TCategories categories;
    TDataLines lines(source);
    std::string_view line;
    while (lines.ReadLine(line)) {
        size_t first = line.find('|');
        if (first == std::string_view::npos)
            continue;
        std::string_view name = line.substr(first + 1);
        name = name.substr(0, name.find('|'));
        if (!name.empty() && categories.Known_.emplace(name).second)
            categories.Names_.emplace_back(name);
    }
    return categories;
}

bool TCategories::Contains(std::string_view name) const
{
    return Known_.contains(std::string(name));
}

std::vector<std::string> TCategories::Closest(std::string_view name, size_t count) const
{
    // The nearest so far, nearest first. Names equally near keep the file's
    // order, so a later name enters only when it is nearer than the last of
    // them: its distance is wanted only up to one below that last one's.
    std::vector<std::pair<size_t, size_t>> nearest; // distance, place in the file
    std::vector<size_t> row;
    const std::string_view compared = name.substr(0, ClosestComparedBytes);
    for (size_t i = 0; i < Names_.size() && count > 0; ++i) {
        const bool full = nearest.size() == count;
        if (full && nearest.back().first == 0)
            break;
        const size_t limit = full ? nearest.back().first - 1 : ClosestComparedBytes;
        std::optional<size_t> distance
            = EditDistance(std::string_view(Names_[i]).substr(0, ClosestComparedBytes), compared, limit, row);
        if (!distance)
            continue;
        auto after = std::upper_bound(nearest.begin(), nearest.end(), *distance,
            [](size_t value, const std::pair<size_t, size_t>& entry) { return value < entry.first; });
        nearest.emplace(after, *distance, i);
        if (nearest.size() > count)
            nearest.pop_back();
    }
    std::vector<std::string> closest;
    for (const auto& [distance, place] : nearest)
        closest.push_back(Names_[place]);
    return closest;
}

std::string ShownInMessage(std::string_view text)
{
    std::string shown;
    AppendControlBytesEscaped(shown, text);
    return shown;
}
