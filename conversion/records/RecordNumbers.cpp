#include "conversion/records/RecordNumbers.h"

#include "conversion/lines/DataLines.h"
#include "conversion/records/RecordLayout.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// Read in place, and inlined into the scan, which spends its time here: the
// field is a few digits at the start of a line of hundreds of bytes.
inline bool ParseRecordNumber(std::string_view line, int32_t& number)
{
    const bool negative = !line.empty() && line[0] == '-';
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
    size_t at = negative ? 1 : 0;
    const size_t digitsFrom = at;
    int64_t value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        value = value * 10 + (line[at] - '0');
        if (value > limit)
            return false;
    }
    if (at == digitsFrom || (at < line.size() && line[at] != '|'))
        return false;
    number = static_cast<int32_t>(negative ? -value : value);
    return true;
}

}

std::optional<int32_t> RecordNumberOf(std::string_view line)
{
    int32_t number;
    return ParseRecordNumber(line, number) ? std::optional(number) : std::nullopt;
}

int32_t LargestRecordNumber(TByteSource& source, size_t idColumn)
{
    TDataLines lines(source);
    bool any = false;
    int32_t largest = 0;
    std::string_view line;
    int32_t number;
    while (lines.ReadLine(line)) {
        if (ParseRecordNumber(idColumn == 0 ? line : FieldAt(line, idColumn), number)) {
            largest = any ? std::max(largest, number) : number;
            any = true;
        }
    }
    return largest;
}
