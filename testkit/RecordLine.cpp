#include "testkit/RecordLine.h"

#include "conversion/records/RecordLineFormat.h"

std::string FormatRecordLine(int32_t number, const TLinkText& link, const TRecordValues& settings)
{
    std::string line;
    TRecordLineFormat(settings).Append(line, number, link);
    return line;
}
