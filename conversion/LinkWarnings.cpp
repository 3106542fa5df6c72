#include "conversion/LinkWarnings.h"

#include "conversion/ScanKernel.h"

#include <string_view>

namespace {

// Few values hold either byte, and a check asks it of every value: one pass
// over a value instead of a search per escape.
bool HoldsTildeOrBackquote(const TScanKernel& kernel, std::string_view value)
{
    const char* end = value.data() + value.size();
    return kernel.FindTildeOrBackquote(value.data(), end) != end;
}

// Whether the value reads back changed after the format's escapes: "~~" and
// two backquotes of its own, and a "~" before a "|", which with the "~~"
// that "|" becomes reads as "|~".
bool ReadsBackChanged(std::string_view value)
{
    return value.find("~~") != std::string_view::npos || value.find("``") != std::string_view::npos
        || value.find("~|") != std::string_view::npos;
}

bool EndsInQuote(std::string_view url)
{
    return url.ends_with('"') || url.ends_with('\'');
}

}

std::vector<std::string> WarningsOfLink(const TLinkText& link)
{
    // Most links have nothing to warn of, which one look at each value tells.
    const TScanKernel& kernel = ActiveScanKernel();
    if (!HoldsTildeOrBackquote(kernel, link.Title) && !HoldsTildeOrBackquote(kernel, link.Url)
        && !HoldsTildeOrBackquote(kernel, link.Description) && !EndsInQuote(link.Url)) [[likely]]
        return {};
    std::vector<std::string> warnings;
    const std::pair<const char*, std::string_view> values[]
        = { { "title", link.Title }, { "address", link.Url }, { "description", link.Description } };
    for (const auto& [name, value] : values) {
        if (ReadsBackChanged(value))
            warnings.push_back(std::string("warning: the ") + name + " \"" + std::string(value)
                + "\" reads back otherwise from the directory (its \"~~\", two backquotes or \"~|\")");
    }
    if (EndsInQuote(link.Url))
        warnings.push_back("warning: the address \"" + std::string(link.Url)
            + "\" ends in a quote, which visitors would be sent to: write it without quotes");
    return warnings;
}
