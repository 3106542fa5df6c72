#pragma once

// The record columns of a LINKS directory, from its links.def: the Perl hash
// %db_def with one entry a column,
//     'Contact Name' => [6, 'alpha', 40, 75, 1, '', ''],
// giving its position, type, form width, maximum length in bytes, not-null
// flag, default and validity pattern. Directories add, rename and reorder
// columns, so a caller finds them by name.
//
// links.def is Perl, and is read as Perl reads it, without running any of
// it: its statements one by one, %db_def's list with Perl's commas (repeated
// and trailing ones, => or a comma after a quoted name), texts in single and
// double quotes with Perl's escapes, numbers as Perl writes them (010 is 8),
// comments, entries over several lines. $db_delim must be '|', the
// delimiter records are written with. Other statements are passed over
// whole. What is code (a variable in double quotes, a bare word Perl may
// call, a statement that changes %db_def) or what Perl would read otherwise
// than written is refused, naming the line; nothing is run.

#include "platform/ByteStream.h"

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
    // ..."), of code or a delimiter other than '|', a name or position given
    // twice, a gap in the positions or no column at all; otherwise what the
    // source throws.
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
