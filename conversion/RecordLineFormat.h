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

enum class TEscapes {
    PipesOnly, // for values known to hold no LF and no CR
    All,
};

class TRecordLineFormat {
public:
    explicit TRecordLineFormat(const TRunSettings& settings);

    // Whether the format was made from these values.
    bool IsFor(const TRunSettings& settings) const;

    // Appends the line of the numbered record to `out`.
    void Append(std::string& out, int32_t number, const TLinkRecord& record) const;

private:
    void AppendLine(std::string& out, int32_t number, const TLinkRecord& record, TEscapes escapes) const;

    TRunSettings Settings_;
    std::string AfterUrl_;         // "|date|category||"
    std::string AfterDescription_; // "||name|email|0|No|No|0|0|Yes||No\n"
};

// `value` appended to `out` with the escapes above.
void AppendEscaped(std::string& out, std::string_view value);
