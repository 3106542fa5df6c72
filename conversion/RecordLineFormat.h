#pragma once

// The record line of links.db for one run's values: 18 fields separated by
// "|", ended by one LF. In every value "|" becomes "~~", LF becomes "``" and
// CR is dropped, the format's own escapes, so that no value can add a field
// or a line. The four values typed in the window are escaped once, when the
// format is made, since every record of a run repeats them.

#include "conversion/Conversion.h"

#include <cstdint>
#include <string>
#include <string_view>

class TRecordLineFormat {
public:
    explicit TRecordLineFormat(const TRunSettings& settings);

    // Whether the format was made from these values.
    bool IsFor(const TRunSettings& settings) const;

    // Appends the line of the numbered record to `out`.
    void Append(std::string& out, int32_t number, const TLinkText& link) const;

    // The same written in place, with the searches of ByteSearch.h (only
    // while SimdSearchEnabled()): Write needs Room(link) bytes at `out`, as
    // if every byte of every value were escaped, and the slack of writing 16
    // at a time; it returns the line's end.
    size_t Room(const TLinkText& link) const;
    char* Write(char* out, int32_t number, const TLinkText& link) const;

private:
    TRunSettings Settings_;
    std::string AfterUrl_;         // "|date|category||"
    std::string AfterDescription_; // "||name|email|0|No|No|0|0|Yes||No\n"
};

// `value` appended to `out` with the format's escapes: "|" as "~~", LF as
// "``", CR dropped.
void AppendEscaped(std::string& out, std::string_view value);

// The record line of the numbered record with the run's values, ended by one
// LF: what the writer appends for each record, its LF written as CR LF.
std::string FormatRecordLine(int32_t number, const TLinkText& link, const TRunSettings& settings);
