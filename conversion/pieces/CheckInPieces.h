#pragma once

// The check of a link list (LinkListCheck.h) in pieces on several threads
// where the list is long enough (ListPieces.h): the same reports in the
// same order, and the same summary, as CheckLinkList gives, each reported
// on the calling thread. What the check finds in each well-formed link is
// worded on the workers, several links at once.

#include "conversion/base/LinkSource.h"
#include "conversion/list/LinkListCheck.h"
#include "conversion/pieces/PieceReading.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the check finds in a well-formed link, worded: called on several
// threads at once, so it only computes.
using TLinkFindings = std::function<std::vector<std::string>(const TLinkText& link)>;
// One finding in the link of the anchor line, in the list's order.
using TFindingReport = std::function<void(int64_t anchorLine, const std::string& finding)>;

// `source` is open; throws what ends the check as a whole, as CheckLinkList
// does. Its warnings afterwards are those the check met, as after
// CheckLinkList.
TCheckSummary CheckLinkListInPieces(TLinkSource& source, const TPieceReading& reading,
    const TProblemReport& reportProblem, const TLinkFindings& findings, const TFindingReport& reportFinding);
