#pragma once

// One press of the convert button: parses the start number, reads the link
// list pair by pair, appends one numbered record per link to links.db and
// reports through the view. Every failure inside the run ends in the view's
// one error box, with both files closed and every whole record written
// before it kept; the summary tells callers that want more what happened.

#include "conversion/Conversion.h"
#include "conversion/LinkSource.h"
#include "conversion/LinksDbSink.h"
#include "conversion/LinksDbWriter.h"
#include "platform/ByteStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::string_view WaitStatusText = "Wait...";
inline constexpr std::string_view DoneStatusText = "Write OK...";
inline constexpr std::string_view ErrorBoxText = "자료 구조가 잘못되어 변환에 실패하였습니다.";
inline constexpr std::string_view ErrorBoxCaption = "에러 ";

enum class TNumbering {
    // The first record gets the start number plus one.
    AfterStartNumber,
    // The first record gets the largest record number in links.db plus one,
    // and the start number is not read. Other Quorvane writers wait from the
    // look at links.db to the last record, so that runs at the same time
    // number one after another.
    AfterLargestInLinksDb,
};

// Opens the list a run reads; throws ELinkConversionError (InputNotOpened).
using TInputOpener = std::function<std::unique_ptr<TByteSource>(const TRunSettings& settings)>;

// The file named by the run's InputPath.
std::unique_ptr<TByteSource> OpenInputFile(const TRunSettings& settings);

// Where a run reads and writes, and how it numbers; the window always uses
// the defaults. The input is opened first, then links.db.
struct TRunFiles {
    TInputOpener OpenInput = OpenInputFile;
    TSinkOpener OpenLinksDb = LinksDbFileOpener(std::string(DefaultLinksDbPath));
    TNumbering Numbering = TNumbering::AfterStartNumber;
    TLineEnd LineEnd = TLineEnd::CrLf;
    // The records' columns when they are not the LINKS 2.5 record's.
    TRecordFormatter FormatRecord = {};
    // Whether a link is left out: neither logged nor written, and given no
    // number. Empty: none is.
    std::function<bool(const TLinkText& link)> LeavesOut = {};
    // What reads the links out of the input's bytes.
    TLinkSourceMaker MakeLinkSource = MakeLinkListReader;
};

// A failure that ended a run, as the command line reports it.
struct TRunFailure {
    std::optional<TFailureKind> Kind; // empty for failures from outside the conversion
    std::string Reason;               // "no "http://" on the anchor line", ...
    int64_t Line = 0;                 // the input line, 0 where none applies
};

struct TRunSummary {
    // The records whose lines are in links.db, numbered from FirstNumber to
    // LastNumber; a failed run may have appended some.
    int64_t RecordsWritten = 0;
    int32_t FirstNumber = 0;
    int32_t LastNumber = 0;
    std::optional<TRunFailure> Failure;
    std::vector<TInputWarning> Warnings;

    bool Succeeded() const { return !Failure; }
};

TRunSummary RunConversion(const TRunSettings& settings, TRunView& view, const TRunFiles& files = {});

// What a run that fails before it starts shows: for a front end that cannot
// turn what was typed into the run's values. The view sees the calls of a
// run whose start number failed.
void ReportFailedRun(TRunView& view);

// The failure in flight, for a catch block.
TRunFailure DescribeCurrentFailure();

// The counter raised by one, wrapping from the largest number to the least.
int32_t NextRecordNumber(int32_t number);
