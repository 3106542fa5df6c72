#include "RecordNumbers.h"

#include "LinkListReader.h"
#include "StartNumber.h"

#include <algorithm>
#include <optional>

bool ParseRecordNumber(std::string_view field, int32_t& number)
{
    std::string_view digits = field.starts_with('-') ? field.substr(1) : field;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    try {
        number = ParseStartNumber(field);
        return true;
    } catch (const ELinkConversionError&) {
        return false;
    }
}

int32_t LargestRecordNumber(std::unique_ptr<TByteSource> source)
{
    TLinkListReader reader;
    reader.Open(std::move(source));
    std::optional<int32_t> largest;
    while (reader.ReadLine()) {
        std::string_view line = reader.CurrentLine();
        int32_t number = 0;
        if (ParseRecordNumber(line.substr(0, line.find_first_of("|\n")), number))
            largest = std::max(largest.value_or(number), number);
    }
    return largest.value_or(0);
}
