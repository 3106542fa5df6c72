#include "conversion/pieces/CheckInPieces.h"

#include "conversion/pieces/ListPieces.h"

#include <utility>
#include <variant>

namespace {

struct TFindings {
    int64_t Line;
    std::vector<std::string> Texts;
};

// What a piece's check found, in the list's order.
class TCheckPiece final : public TPieceOutcome {
public:
    std::vector<std::variant<ELinkConversionError, TFindings>> Reports;
    TCheckSummary Summary;
    // What ended the check as a whole, after the reports.
    std::optional<ELinkConversionError> Failure;
};

TPieceWork CheckPieceWork(const TLinkFindings& findings)
{
    return [&findings](TLinkListReader& reader, const TPiece& piece) {
        auto outcome = std::make_unique<TCheckPiece>();
        auto& reports = outcome->Reports;
        TProblemReport keepProblem = [&](const ELinkConversionError& problem) { reports.emplace_back(problem); };
        TLinkReport keepFindings = [&](const TLinkText& link, int64_t anchorLine) {
            std::vector<std::string> found = findings(link);
            if (!found.empty())
                reports.emplace_back(TFindings { anchorLine, std::move(found) });
        };
        // Where the reader stood between pairs last, and what was found by then.
        int64_t knownLine = piece.FirstLine - 1;
        size_t knownReports = 0;
        TCheckSummary knownSummary;
        try {
            while (!reader.AtEnd() && CheckNextLink(reader, outcome->Summary, keepProblem, keepFindings)) {
                if (reader.BetweenPairs()) {
                    knownLine = reader.LastLine();
                    knownReports = reports.size();
                    knownSummary = outcome->Summary;
                }
            }
        } catch (const ELinkConversionError& failure) {
            if (outcome->EndsTheList(failure, reader, piece))
                outcome->Failure = failure;
            return std::unique_ptr<TPieceOutcome>(std::move(outcome));
        }
        if (outcome->SetEnd(reader, piece, knownLine)) {
            reports.erase(reports.begin() + static_cast<ptrdiff_t>(knownReports), reports.end());
            outcome->Summary = knownSummary;
        }
        return std::unique_ptr<TPieceOutcome>(std::move(outcome));
    };
}

// The reports in the list's order: each piece's, and those of the links
// read one at a time between them.
class TCheckOfPieces final : public TPieceConsumer {
public:
    TCheckOfPieces(TListPieces& pieces, TLinkSource& source, const TProblemReport& reportProblem,
        const TLinkReport& reportLink, const TFindingReport& reportFinding, TCheckSummary summary)
        : Summary(summary)
        , Pieces_(pieces)
        , Source_(source)
        , ReportProblem_(reportProblem)
        , ReportLink_(reportLink)
        , ReportFinding_(reportFinding)
    {
    }

    void Take(TPieceOutcome& outcome) override
    {
        auto& piece = static_cast<TCheckPiece&>(outcome);
        for (const auto& report : piece.Reports) {
            if (const auto* problem = std::get_if<ELinkConversionError>(&report)) {
                ReadingFailed();
                ReportProblem_(*problem);
                continue;
            }
            const TFindings& findings = std::get<TFindings>(report);
            for (const std::string& text : findings.Texts)
                ReportFinding_(findings.Line, text);
        }
        Summary.Links += piece.Summary.Links;
        Summary.MalformedPairs += piece.Summary.MalformedPairs;
        if (piece.Failure) {
            ReadingFailed();
            throw *piece.Failure;
        }
    }

    bool ReadOne(TLinkListReader& reader) override
    {
        try {
            return !reader.AtEnd()
                && CheckNextLink(
                    reader, Summary,
                    [&](const ELinkConversionError& problem) {
                        ReadingFailed();
                        ReportProblem_(problem);
                    },
                    ReportLink_);
        } catch (const ELinkConversionError&) {
            ReadingFailed();
            throw;
        }
    }

    // The links and malformed pairs so far, those read before the pieces among them.
    TCheckSummary Summary;

private:
    // Once, as the source's own look at a failure is once.
    void ReadingFailed()
    {
        if (!std::exchange(ReadingFailedTold_, true))
            Pieces_.AsideFromTheReading([this] { Source_.ReadingFailed(); });
    }

    TListPieces& Pieces_;
    TLinkSource& Source_;
    const TProblemReport& ReportProblem_;
    const TLinkReport& ReportLink_;
    const TFindingReport& ReportFinding_;
    bool ReadingFailedTold_ = false;
};

}

TCheckSummary CheckLinkListInPieces(TLinkSource& source, const TPieceReading& reading,
    const TProblemReport& reportProblem, const TLinkFindings& findings, const TFindingReport& reportFinding)
{
    TLinkReport reportLink = [&](const TLinkText& link, int64_t anchorLine) {
        for (const std::string& finding : findings(link))
            reportFinding(anchorLine, finding);
    };
    TCheckSummary summary;
    bool inPieces = reading.ThreadsToUse() > 1;
    while (!source.AtEnd()) {
        // A long list's rest is read in pieces from where the reading one
        // link at a time next stands between two pairs.
        if (inPieces && source.ListBytesRead() >= reading.PiecesFrom) [[unlikely]] {
            if (std::optional<TListRest> rest = source.TakeListRest()) {
                TListWarnings warnings(rest->Position.LoneCarriageReturnWarned);
                TListPieces pieces(std::move(*rest), reading, CheckPieceWork(findings));
                TCheckOfPieces check(pieces, source, reportProblem, reportLink, reportFinding, summary);
                try {
                    ReadInPieces(pieces, check, warnings);
                } catch (...) {
                    source.AddListWarnings(warnings.All());
                    throw;
                }
                source.AddListWarnings(warnings.All());
                return check.Summary;
            }
        }
        if (!CheckNextLink(source, summary, reportProblem, reportLink))
            break;
    }
    return summary;
}
