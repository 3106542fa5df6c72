#include "conversion/LinkListCheck.h"

namespace {

// A line over the cap ends the reading, so nothing after it is checked.
bool ConcernsWholeInput(TFailureKind kind)
{
    return kind == TFailureKind::InputNotOpened || kind == TFailureKind::InputReadFailed
        || kind == TFailureKind::NoLinkInInput || kind == TFailureKind::LineTooLong;
}

}

TCheckSummary CheckLinkList(TLinkListReader& reader, const TProblemReport& reportProblem, const TLinkReport& reportLink)
{
    TCheckSummary summary;
    TLinkRecord record;
    while (!reader.AtEnd()) {
        try {
            if (!reader.ReadLink(record))
                break;
            ++summary.Links;
            if (reportLink)
                reportLink(record, reader.AnchorLineNumber());
        } catch (const ELinkConversionError& problem) {
            if (ConcernsWholeInput(problem.Kind()))
                throw;
            ++summary.MalformedPairs;
            reportProblem(problem);
            reader.ResumeAfterMalformedPair();
        }
    }
    return summary;
}
