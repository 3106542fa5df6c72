#include "directory/ColumnRules.h"

#include "directory/DirectoryDate.h"
#include "directory/SiteError.h"
#include "platform/Translation.h"

#include <stdexcept>

namespace {

constexpr std::string_view PerlBlanks = " \t\r\n\f\v";

// The directory tries a pattern only where it is true for Perl,
// `$db_valid_types{$col} && !($value =~ /.../)`: "" and "0" are false.
bool IsTried(std::string_view pattern)
{
    return !pattern.empty() && pattern != "0";
}

std::string PatternFailure(std::string_view fileName, const TColumn& column, std::string_view why)
{
    return std::string(fileName) + ":" + std::to_string(column.Line) + ": "
        // TRANSLATORS: %1 the column's name, %2 its Perl pattern, %3 why the pattern is refused.
        + Substitute(_("the pattern of the column %1, '%2', does not compile: %3"),
            { column.Name, column.Pattern, why });
}

}

std::string_view TrimmedAsTheDirectory(std::string_view value)
{
    size_t first = value.find_first_not_of(PerlBlanks);
    if (first == std::string_view::npos)
        return {};
    return value.substr(first, value.find_last_not_of(PerlBlanks) - first + 1);
}

TColumnRules::TColumnRules(const TLinksDef& definition)
    : FileName_(definition.FileName())
{
    for (const TColumn& column : definition.Columns()) {
        if (!IsTried(column.Pattern) || Patterns_.contains(column.Pattern))
            continue;
        try {
            Patterns_.emplace(column.Pattern, TPerlPattern(column.Pattern));
        } catch (const std::invalid_argument& error) {
            throw ESiteError(PatternFailure(FileName_, column, error.what()));
        }
    }
}

std::optional<std::string> TColumnRules::Refusal(const TColumn& column, std::string_view value) const
{
    if (value.find_first_not_of(PerlBlanks) == std::string_view::npos) {
        if (column.NotNull)
            // TRANSLATORS: the reasons after a column's name for which the directory refuses its value.
            return _("Can not be left blank");
        return std::nullopt;
    }
    // Before the pattern, so that no matcher runs over a value of any length.
    if (static_cast<int64_t>(value.size()) > column.MaxLength)
        return _("Too long");
    if (IsTried(column.Pattern)) {
        auto pattern = Patterns_.find(column.Pattern);
        if (pattern == Patterns_.end())
            throw std::invalid_argument("the column " + column.Name + " is not one of " + FileName_);
        try {
            if (!pattern->second.Matches(value))
                return _("Invalid format");
        } catch (const std::runtime_error& givenUp) {
            // A problem of this value, not of the whole run: the list's other
            // values are still judged, and nothing is written.
            return std::string(givenUp.what()) + " (" + FileName_ + ":" + std::to_string(column.Line) + ")";
        }
    }
    if (column.Type == "date" && !IsDirectoryDate(value))
        return _("Invalid date");
    return std::nullopt;
}
