#pragma once

// What in a link a directory would show otherwise than it was written: a
// value it cannot read back as it was (the directory reads "~~" as "|" and
// two backquotes as a line break), and an address ending in a quote, which
// its redirect would send visitors to with the quote.

#include "conversion/base/Conversion.h"
#include "conversion/base/LinkSource.h"

#include <string>
#include <vector>

// Where a quote at an address's end comes from.
enum class TAddressQuotes {
    MayBeTheAttributes, // the two-line list's href="...": likely not meant
    AreTheAddresses,    // a source that reads attributes: the address's own
};

// "warning: ...", one for each thing found, in the order of the values.
std::vector<std::string> WarningsOfLink(const TLinkText& link, TAddressQuotes quotes);

// How the addresses of `source` may end in a quote.
TAddressQuotes AddressQuotesOf(const TLinkSource& source);
