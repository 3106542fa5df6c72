#pragma once

// One conversion run: reads the links of a source one by one, appends one
// numbered record per link to links.db and reports through the events.
// Every failure inside the run ends in the Failed event, with both files
// closed and every whole record written before it kept.

#include "conversion/Conversion.h"
#include "conversion/LinkSource.h"
#include "conversion/LinksDbSink.h"
#include "conversion/LinksDbWriter.h"
#include "conversion/RunEvents.h"
#include "conversion/RunPlan.h"

#include <cstdint>
#include <functional>
#include <memory>

// Opens the list a run reads; throws ELinkConversionError (InputNotOpened).
using TInputOpener = std::function<std::unique_ptr<TByteSource>(const TRunSettings& settings)>;

// The file named by the run's InputPath.
std::unique_ptr<TByteSource> OpenInputFile(const TRunSettings& settings);

// Where a run reads and writes; the window always uses the defaults. The
// input is opened first, then links.db.
struct TRunFiles {
    TInputOpener OpenInput = OpenInputFile;
    TSinkOpener OpenLinksDb = LinksDbFileOpener(std::string(DefaultLinksDbPath));
    TLineEnd LineEnd = TLineEnd::CrLf;
    // What reads the links out of the input's bytes.
    TLinkSourceMaker MakeLinkSource = MakeLinkListReader;
};

void RunConversion(const TRunSettings& settings, TRunPlan& plan, TRunEvents& events, const TRunFiles& files = {});

// The counter raised by one, wrapping from the largest number to the least.
int32_t NextRecordNumber(int32_t number);
