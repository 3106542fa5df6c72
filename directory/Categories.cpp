#include "directory/Categories.h"

#include "conversion/DataLines.h"

#include <algorithm>
#include <numeric>

namespace {

char Folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Levenshtein distance over bytes, ASCII letter case aside, in one row.
size_t EditDistance(std::string_view a, std::string_view b)
{
    std::vector<size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t substitution = diagonal + (Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({ row[j] + 1, row[j - 1] + 1, substitution });
        }
    }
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
    std::vector<std::pair<size_t, size_t>> byDistance; // distance, place in the file
    for (size_t i = 0; i < Names_.size(); ++i)
        byDistance.emplace_back(EditDistance(name, Names_[i]), i);
    std::stable_sort(byDistance.begin(), byDistance.end());
    std::vector<std::string> closest;
    for (size_t i = 0; i < std::min(count, byDistance.size()); ++i)
        closest.push_back(Names_[byDistance[i].second]);
    return closest;
}
