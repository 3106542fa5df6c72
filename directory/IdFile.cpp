#include "directory/IdFile.h"

#include "directory/SiteError.h"

#include <charconv>

std::optional<int64_t> ParseIdFileText(std::string_view text, const std::string& path)
{
    while (text.ends_with('\n') || text.ends_with('\r'))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop != text.data() + text.size() || value < 0)
        throw ESiteError(path + ": holds no id number: \"" + std::string(text) + "\"");
    return value;
}
