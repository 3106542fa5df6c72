#include "conversion/list/LinkWarnings.h"

#include "conversion/scan/ScanKernel.h"
#include "platform/Translation.h"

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

TAddressQuotes AddressQuotesOf(const TLinkSource& source)
{
    return source.AddressesKeepClosingQuotes() ? TAddressQuotes::MayBeTheAttributes : TAddressQuotes::AreTheAddresses;
}

std::vector<std::string> WarningsOfLink(const TLinkText& link, TAddressQuotes quotes)
{
    // Most links have nothing to warn of, which one look at each value tells.
    const TScanKernel& kernel = ActiveScanKernel();
    const bool quoteToTell = quotes == TAddressQuotes::MayBeTheAttributes && EndsInQuote(link.Url);
    if (!HoldsTildeOrBackquote(kernel, link.Title) && !HoldsTildeOrBackquote(kernel, link.Url)
        && !HoldsTildeOrBackquote(kernel, link.Description) && !quoteToTell) [[likely]]
        return {};
    std::vector<std::string> warnings;
    const std::pair<const char*, std::string_view> values[] = {
        { N_("warning: the title \"%1\" reads back otherwise from the directory (its \"~~\", two backquotes or \"~|\")"),
            link.Title },
        { N_("warning: the address \"%1\" reads back otherwise from the directory (its \"~~\", two backquotes or \"~|\")"),
            link.Url },
        { N_("warning: the description \"%1\" reads back otherwise from the directory (its \"~~\", two backquotes or "
             "\"~|\")"),
            link.Description },
    };
    for (const auto& [message, value] : values) {
        if (ReadsBackChanged(value))
            warnings.push_back(Substitute(_(message), { value }));
    }
    if (quoteToTell)
        warnings.push_back(Substitute(
            _("warning: the address \"%1\" ends in a quote, which visitors would be sent to: write it without quotes"),
            { link.Url }));
    return warnings;
}
