#include "conversion/RecordNumbers.h"

#include "conversion/DataLines.h"

#include <algorithm>
#include <charconv>
#include <optional>

std::optional<int32_t> RecordNumberOf(std::string_view line)
{
    std::string_view field = line.substr(0, line.find('|'));
    const char* end = field.data() + field.size();
    int32_t number = 0;
    // from_chars takes no "+", and leading blanks never reach it.
    auto [stop, error] = std::from_chars(field.data(), end, number);
    if (error != std::errc() || stop != end || field.empty())
        return std::nullopt;
    return number;
}

int32_t LargestRecordNumber(TByteSource& source)
{
    TDataLines lines(source);
    std::optional<int32_t> largest;
    std::string_view line;
    while (lines.ReadLine(line)) {
        if (std::optional<int32_t> number = RecordNumberOf(line))
            largest = std::max(largest.value_or(*number), *number);
    }
    return largest.value_or(0);
}
