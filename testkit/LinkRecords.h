#pragma once

// Links read into records of their own, for the tests and the benchmarks
// that keep them past the next read; a run takes each link where it lies.

#include "conversion/base/Conversion.h"
#include "conversion/base/LinkSource.h"

#include <string>

// One link's values in strings of their own.
struct TLinkRecord {
    std::string Url;         // begins with its "http://" marker
    std::string Title;       // the text after "<b>"
    std::string Description; // the description line's text before its "<"

    // A record serves wherever the text of a link does.
    operator TLinkText() const { return TLinkText(Url, Title, Description); }
};

// The next link of the source copied into `record`; false at the end of the
// links. Throws what ReadLink throws.
bool ReadRecord(TLinkSource& source, TLinkRecord& record);
