#include "conversion/list/LinkListCheck.h"

namespace {

// A line over the cap ends the reading, so nothing after it is checked.
bool ConcernsWholeInput(TFailureKind kind)
{
    return kind == TFailureKind::InputNotOpened || kind == TFailureKind::InputReadFailed
        || kind == TFailureKind::NoLinkInInput || kind == TFailureKind::LineTooLong;
}

}

bool CheckNextLink(TLinkSource& reader, TCheckSummary& summary, const TProblemReport& reportProblem,
    const TLinkReport& reportLink)
{
    TLinkText link;
    try {
        if (!reader.ReadLink(link))
            return false;
        ++summary.Links;
        if (reportLink)
            reportLink(link, reader.LinkLine());
    } catch (const ELinkConversionError& problem) {
        if (ConcernsWholeInput(problem.Kind()))
            throw;
        ++summary.MalformedPairs;
        reportProblem(problem);
        reader.ResumeAfterMalformedLink();
    }
    return true;
}

TCheckSummary CheckLinkList(TLinkSource& reader, const TProblemReport& reportProblem, const TLinkReport& reportLink)
{
    TCheckSummary summary;
    while (!reader.AtEnd() && CheckNextLink(reader, summary, reportProblem, reportLink)) {
    }
    return summary;
}
