#include "conversion/list/LinkListCheck.h"

namespace {

// A line over the cap ends the reading, so nothing after it is checked.
bool ConcernsWholeInput(TFailureKind kind)
{
    return kind == TFailureKind::InputNotOpened || kind == TFailureKind::InputReadFailed
        || kind == TFailureKind::NoLinkInInput || kind == TFailureKind::LineTooLong;
}

}

TCheckSummary CheckLinkList(TLinkSource& reader, const TProblemReport& reportProblem, const TLinkReport& reportLink)
{
    TCheckSummary summary;
    TLinkText link;
    while (!reader.AtEnd()) {
        try {
            if (!reader.ReadLink(link))
                break;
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
    }
    return summary;
}
