#pragma once

// The record columns of a LINKS directory, from its links.def: the Perl hash
// %db_def with one entry a column,
//     'Contact Name' => [6, 'alpha', 40, 75, 1, '', ''],
// giving its position, type, form width, maximum length in bytes, not-null
// flag, default and validity pattern; and the scalars by which the
// directory's scripts find a value's column: $db_url = 2; and the others of
// TIndexVariable, $db_key = 'ID'; for the key. Directories add, rename and
// reorder columns, so a caller finds them by these or by name.
//
// links.def is Perl, and is read as Perl reads it, without running any of
// it: its statements one by one, %db_def's list with Perl's commas (repeated
// and trailing ones, => or a comma after a quoted name), texts in single and
// double quotes with Perl's escapes, numbers as Perl writes them (010 is 8),
// comments, POD, a UTF-8 byte-order mark, CR LF line ends, entries over
// several lines. $db_delim must be '|', the delimiter records are written
// with. Other statements are passed over whole; where one of them names
// %db_def, $db_delim or an index variable, it may only read it: the loop
// every links.def ends with, which walks keys %db_def, is such a statement.
// What is code that may change them (an assignment into $db_def{...}, a
// reference, a variable in double quotes, a bare word Perl may call), a read
// by which Perl would add a column (an entry it lacks, read one level deep),
// or what Perl would read otherwise than written is refused, naming the
// line; nothing is run.

#include "platform/ByteStream.h"

#include <array>
#include <cstdint>
#include <optional>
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

// The scalars of links.def that hold the position of a value's column, by
// which the directory's scripts read a record: $rec[$db_url] is its address.
enum class TIndexVariable { Url, Title, Category, Modified, ContactName, ContactEmail };

inline constexpr std::array<TIndexVariable, 6> IndexVariables { TIndexVariable::Url, TIndexVariable::Title,
    TIndexVariable::Category, TIndexVariable::Modified, TIndexVariable::ContactName, TIndexVariable::ContactEmail };

// "$db_url" and the others, as links.def writes them.
std::string_view NameOf(TIndexVariable variable);

// Where links.def sets a scalar: to a position, or for $db_key to a name.
struct TIndexSetting {
    int Position = 0;
    size_t Line = 0;
};

struct TKeySetting {
    std::string Name;
    size_t Line = 0;
};

class TLinksDef {
public:
    // Throws ESiteError ("directory/SiteError.h") naming `fileName` and the
    // line of an entry it cannot read ("links.def:7: cannot read this column:
    // ..."), of code or a delimiter other than '|', a name or position given
    // twice, a gap in the positions or no column at all, an index variable
    // set to what is no position of a column or two of them naming one
    // column, a $db_key that names no column; otherwise what the source
    // throws.
    static TLinksDef Read(TByteSource& source, std::string_view fileName);

    // In position order: the positions run 0 to n-1.
    const std::vector<TColumn>& Columns() const { return Columns_; }
    // Names are bytes, compared exactly, as Perl's hash keys are. Null when
    // there is no such column.
    const TColumn* Find(std::string_view name) const;
    // As given to Read, for messages about the columns.
    const std::string& FileName() const { return FileName_; }

    // Where links.def sets `variable` to a number: always the position of a
    // column. None where it does not set it.
    std::optional<TIndexSetting> Index(TIndexVariable variable) const;
    // The column $db_key names, whose position the scripts take for the id
    // ($db_key_pos); none where links.def does not set $db_key.
    const std::optional<TKeySetting>& Key() const { return Key_; }

private:
    std::vector<TColumn> Columns_;
    std::string FileName_;
    std::array<std::optional<TIndexSetting>, IndexVariables.size()> Indexes_;
    std::optional<TKeySetting> Key_;
};
