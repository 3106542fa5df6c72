#pragma once

// Whether a LINKS directory takes a value in one of its columns, as its own
// forms and admin add judge a record against its links.def: a not-null
// column must not be blank, a value must fit the column's maximum length in
// bytes and match its pattern, a date column must hold a real date. It
// judges one value; it knows nothing of ids, categories or other records.

#include "directory/LinksDef.h"
#include "directory/PerlPattern.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The value as the directory's writer stores it: blanks as Perl's \s knows
// them (space, tab, CR, LF, FF, VT) removed from both ends.
std::string_view TrimmedAsTheDirectory(std::string_view value);

class TColumnRules {
public:
    // Compiles every pattern it tries once; throws ESiteError naming the
    // file, the line and the column of a pattern that does not compile.
    explicit TColumnRules(const TLinksDef& definition);

    // Why the directory refuses `value`, already trimmed, in `column`, a
    // column of the definition given, in the directory's words translated:
    // "Can not be left blank", "Too long", "Invalid format" or "Invalid
    // date"; none when it takes it. A blank value in a column that may be
    // null passes untried, as the directory tries only values given. A
    // maximum length of 0 takes no value but a blank one. A pattern that is
    // false for Perl, "" or "0", is never tried, nor compiled. When the
    // pattern's matcher gives up on the value, the refusal is its reason,
    // naming the pattern, and the pattern's line of links.def: whether the
    // directory takes the value is not known.
    std::optional<std::string> Refusal(const TColumn& column, std::string_view value) const;

private:
    std::string FileName_;
    // By the pattern's text: columns often share one.
    std::map<std::string, TPerlPattern, std::less<>> Patterns_;
};
