#include "directory/SiteFindings.h"

#include <utility>

void TSiteFindings::Add(int64_t line, std::string text)
{
    if (First.size() < Shown)
        First.push_back({ line, std::move(text) });
    ++Count;
}
