#pragma once

// Reads a whole link list without converting it and reports every malformed
// pair, going on with the line after each, so that a user can mend a list in
// one pass before converting it.

#include "conversion/base/LinkSource.h"

#include <cstdint>
#include <functional>

struct TCheckSummary {
    int64_t Links = 0;
    int64_t MalformedPairs = 0;
};

using TProblemReport = std::function<void(const ELinkConversionError& problem)>;
// A well-formed link and its anchor line.
using TLinkReport = std::function<void(const TLinkText& link, int64_t anchorLine)>;

// `reader` is open; throws what ends the check as a whole: an input that
// cannot be read, holds no link at all or has a line over the cap.
TCheckSummary CheckLinkList(TLinkSource& reader, const TProblemReport& reportProblem,
    const TLinkReport& reportLink = {});

// One step of CheckLinkList: the next link reported, or the malformed pair in
// its place, the reading then gone on after it; false at the end of the
// links. Throws what ends the check as a whole.
bool CheckNextLink(TLinkSource& reader, TCheckSummary& summary, const TProblemReport& reportProblem,
    const TLinkReport& reportLink);
