#pragma once

// The record columns of a LINKS directory, from its links.def: the Perl hash
// %db_def with one column a line,
//     'Contact Name' => [6, 'alpha', 40, 75, 1, '', ''],
// giving its position, type, form width, maximum length in bytes, not-null
// flag, default and validity pattern. Directories add, rename and reorder
// columns, so a caller finds them by name.
//
// This reads that one entry shape, not Perl: lines that are not entries
// (comments, the hash's opening and closing, other settings) are skipped, as
// are entries inside any other hash. Quoted texts follow Perl's single
// quotes (only \\ and \' are escapes); in double quotes only \" and \\ are
// escapes and nothing is interpolated.

#include "conversion/ByteStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TColumn {
    std::string Name; // unquoted: "Contact Name"
    int Position = 0; // from 0
    std::string Type; // "alpha", "numer", "date", as written
    int64_t MaxLength = 0; // in bytes
    bool NotNull = false;
    std::string Default; // the default's text, "" for none
    bool DefaultIsToday = false; // \&get_date
    std::string Pattern; // a Perl regular expression, "" for none
    size_t Line = 0; // where the file defines it, for messages
};

class TLinksDef {
public:
    // Throws ESiteError ("directory/SiteError.h") naming `fileName` and the
    // line of an entry it cannot read ("links.def:7: cannot read this column:
    // ..."), a name or position given twice, a gap in the positions or no
    // column at all; otherwise what the source throws.
    static TLinksDef Read(TByteSource& source, std::string_view fileName);

    // In position order: the positions run 0 to n-1.
    const std::vector<TColumn>& Columns() const { return Columns_; }
    // Names are bytes, compared exactly, as Perl's hash keys are. Null when
    // there is no such column.
    const TColumn* Find(std::string_view name) const;
    // As given to Read, for messages about the columns.
    const std::string& FileName() const { return FileName_; }

private:
    std::vector<TColumn> Columns_;
    std::string FileName_;
};
