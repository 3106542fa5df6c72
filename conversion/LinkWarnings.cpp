#include "conversion/LinkWarnings.h"

#include "conversion/ScanKernel.h"

#include <string_view>

namespace {

// Few values hold either byte, and a check asks it of every value: one pass
// over a value instead of a search per escape.
bool HoldsTildeOrBackquote(std::string_view value)
{
    const char* end = value.data() + value.size();
    return FindTildeOrBackquote(value.data(), end) != end;
}

// Whether the value reads back changed after the format's escapes: "~~" and
// two backquotes of its own, and a "~" before a "|", which with the "~~"
// that "|" becomes reads as "|~".
bool ReadsBackChanged(std::string_view value)
{
    return HoldsTildeOrBackquote(value)
        && (value.find("~~") != std::string_view::npos || value.find("``") != std::string_view::npos
            || value.find("~|") != std::string_view::npos);
}

}

std::vector<std::string> WarningsOfLink(const TLinkText& link)
{
    std::vector<std::string> warnings;
    const std::pair<const char*, std::string_view> values[]
        = { { "title", link.Title }, { "address", link.Url }, { "description", link.Description } };
    for (const auto& [name, value] : values) {
        if (ReadsBackChanged(value))
            warnings.push_back(std::string("warning: the ") + name + " \"" + std::string(value)
                + "\" reads back otherwise from the directory (its \"~~\", two backquotes or \"~|\")");
    }
    if (link.Url.ends_with('"') || link.Url.ends_with('\''))
        warnings.push_back("warning: the address \"" + std::string(link.Url)
            + "\" ends in a quote, which visitors would be sent to: write it without quotes");
    return warnings;
}
