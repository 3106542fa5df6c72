// A run and a check of arbitrary bytes read in pieces on several threads,
// held to the same run and check reading them one link at a time, in memory
// (testkit/MemoryFileSystem.h): chunks of a size the input chooses, down to
// one byte, the list's rest taken into pieces from a point it chooses, and a
// window it may make too small for any piece, so that pairs are read one
// link at a time between pieces. Both must give the same links.db bytes,
// log lines, failure and its line, record numbers and warnings, and the same
// check reports in the same order; the run of one link at a time must give
// what a run over the reference model of the reader gives
// (testkit/ReferenceLinkListReader.h).

#include "conversion/list/LinkListCheck.h"
#include "conversion/list/LinkListReader.h"
#include "conversion/pieces/CheckInPieces.h"
#include "conversion/run/InputFormat.h"
#include "conversion/run/RunConversion.h"
#include "fuzz/FuzzCheck.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/MemoryStream.h"
#include "testkit/ReferenceLinkListReader.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// A link's three values, a line each, as the window logs them.
class TLineWords final : public TLinkLogWords {
public:
    void Append(std::string& log, const TLinkText& link) const override
    {
        for (std::string_view value : { link.Url, link.Title, link.Description }) {
            log += value;
            log += '\n';
        }
    }
};

// A run's log lines, as LinkRead and LinksLogged give them.
class TLoggedRun final : public TRunEvents {
public:
    void Started() override { }
    void LinkRead(const TLinkText& link) override
    {
        for (std::string_view value : { link.Url, link.Title, link.Description })
            LogLines.emplace_back(value);
    }
    const TLinkLogWords* LogWords() const override { return &Words_; }
    void LinksLogged(std::string_view log) override
    {
        while (!log.empty()) {
            size_t lineFeed = log.find('\n');
            LogLines.emplace_back(log.substr(0, lineFeed));
            log.remove_prefix(lineFeed + 1);
        }
    }
    void Succeeded(const TRunSummary& summary) override { Summary = summary; }
    void Failed(const TRunSummary& summary) override { Summary = summary; }

    std::vector<std::string> LogLines;
    TRunSummary Summary;

private:
    TLineWords Words_;
};

struct TRunOutcome {
    std::optional<std::string> Db;
    std::vector<std::string> LogLines;
    std::optional<TFailureKind> Failure;
    int64_t FailureLine = 0;
    int64_t RecordsWritten = 0;
    int32_t LastNumber = 0;
    std::vector<TInputWarning> Warnings;

    bool operator==(const TRunOutcome&) const = default;
};

// Records' values with every escape, and a start number near the counter's wrap.
TRunOutcome Run(const std::string& list, const TLinkSourceMaker& makeSource, const TPieceReading& pieces,
    std::optional<size_t> writeRoom)
{
    TMemoryFileSystem files;
    files.WriteFile("list.html", list);
    if (writeRoom)
        files.FailWriteAfter("links.db", *writeRoom, "No space left on device");
    TRunRequest request {
        .Values = { .EntryDate = "2001|02", .Category = "News\r\n", .ContactName = "A|B", .ContactEmail = "e@x\n" },
        .InputPath = "list.html",
        .MakeLinkSource = makeSource,
        .FileSystem = &files,
        .Pieces = pieces,
    };
    TPlainRunPlan plan("2147483600");
    TLoggedRun events;
    RunConversion(request, plan, events);
    const TRunSummary& summary = events.Summary;
    TRunOutcome outcome { .Db = files.FileBytes("links.db"), .LogLines = events.LogLines,
        .RecordsWritten = summary.RecordsWritten, .LastNumber = summary.LastNumber, .Warnings = summary.Warnings };
    if (summary.Failure) {
        outcome.Failure = summary.Failure->Kind;
        outcome.FailureLine = summary.Failure->Line;
    }
    return outcome;
}

// A check's reports in order, its summary and warnings, and what ended it.
struct TCheckOutcome {
    std::vector<std::string> Reports;
    int64_t Links = 0;
    int64_t MalformedPairs = 0;
    std::vector<TInputWarning> Warnings;

    bool operator==(const TCheckOutcome&) const = default;
};

TCheckOutcome Check(const std::string& list, const TLinkSourceMaker& makeSource, const TPieceReading& pieces)
{
    std::unique_ptr<TLinkSource> source = makeSource();
    source->Open([&] { return std::make_unique<TMemorySource>(list); });
    TCheckOutcome outcome;
    auto report = [&](const std::string& kind, int64_t line) { outcome.Reports.push_back(kind + " " + std::to_string(line)); };
    try {
        TCheckSummary summary = CheckLinkListInPieces(
            *source, pieces, [&](const ELinkConversionError& problem) { report(problem.what(), problem.Line()); },
            // A finding of its own for every link, so that their order counts.
            [](const TLinkText& link) { return std::vector<std::string> { std::string(link.Url.substr(0, 8)) }; },
            [&](int64_t line, const std::string& finding) { report(finding, line); });
        outcome.Links = summary.Links;
        outcome.MalformedPairs = summary.MalformedPairs;
    } catch (const ELinkConversionError& failure) {
        report(std::string("ended: ") + failure.what(), failure.Line());
    }
    outcome.Warnings = source->Warnings();
    return outcome;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    TPieceReading pieces {
        .Threads = size_t(2 + data[0] % 3),
        .ChunkSize = data[1] < 224 ? size_t(data[1] % 32 + 1) : size_t(4096),
        .PiecesFrom = data[2] < 160 ? 0 : size_t(data[2] - 160) * 16,
        .Window = (data[0] & 0x80) ? size_t(24 + data[0] % 64) : 0,
    };
    std::optional<size_t> writeRoom;
    if (data[0] & 0x40)
        writeRoom = size_t(data[2]) * 8;
    TLinkSourceMaker list = MakeLinkListReader;
    TLinkSourceMaker chosen = (data[0] & 0x20) ? LinkSourceMaker(TInputFormat::Recognized, TFolderUse::Unused) : list;
    std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);

    const TRunOutcome single = Run(bytes, chosen, { .Threads = 1 }, writeRoom);
    FUZZ_CHECK(Run(bytes, chosen, pieces, writeRoom) == single);
    if (!(data[0] & 0x20)) {
        const TLinkSourceMaker model = [] { return std::make_unique<TReferenceLinkListReader>(); };
        FUZZ_CHECK(Run(bytes, model, { .Threads = 1 }, writeRoom) == single);
    }
    FUZZ_CHECK(Check(bytes, chosen, pieces) == Check(bytes, chosen, { .Threads = 1 }));
    return 0;
}
