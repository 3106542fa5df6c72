#include "LinkListCheck.h"

namespace {

bool ConcernsWholeInput(TFailureKind kind)
{
    return kind == TFailureKind::InputNotOpened || kind == TFailureKind::InputReadFailed;
}

}

TCheckSummary CheckLinkList(TLinkListReader& reader, const TProblemReport& reportProblem)
{
    TCheckSummary summary;
    TLinkRecord record;
    while (!reader.AtEnd()) {
        try {
            if (!reader.ReadLink(record))
                break;
            ++summary.Links;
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
