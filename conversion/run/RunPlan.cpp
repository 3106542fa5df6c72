#include "conversion/run/RunPlan.h"

#include "conversion/run/StartNumber.h"

#include <utility>

TPlainRunPlan::TPlainRunPlan(std::string startNumber, TNumbering numbering)
    : StartNumber_(std::move(startNumber))
    , Numbering_(numbering)
{
}

TTurns TPlainRunPlan::Turns() const
{
    return Numbering_ == TNumbering::AfterLargestInLinksDb ? TTurns::WholeUse : TTurns::PerBlock;
}

void TPlainRunPlan::Begin()
{
    if (Numbering_ == TNumbering::AfterStartNumber)
        Parsed_ = ParseStartNumber(StartNumber_);
}

int32_t TPlainRunPlan::NumberBeforeFirst(TLinksDbWriter& writer)
{
    if (Numbering_ == TNumbering::AfterStartNumber)
        return Parsed_;
    return writer.LargestRecordNumber(Layout().Keys().Id);
}
