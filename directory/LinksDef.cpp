#include "directory/LinksDef.h"

#include "conversion/DataLines.h"
#include "directory/SiteError.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_map>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsWordStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsWordPart(char c)
{
    return IsWordStart(c) || (c >= '0' && c <= '9');
}

bool IsNumberPart(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

std::string_view WithoutBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The line up to a # that stands outside quotes, where Perl's comment starts.
std::string_view CodeOf(std::string_view line)
{
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote != 0 && c == '\\')
            ++i;
        else if (quote != 0 && c == quote)
            quote = 0;
        else if (quote == 0 && (c == '\'' || c == '"'))
            quote = c;
        else if (quote == 0 && c == '#')
            return WithoutBlanks(line.substr(0, i));
    }
    return WithoutBlanks(line);
}

// A value as written in an entry: 'text', "text", 75, a bare word such as
// undef, or \&code.
struct TScalar {
    enum class TKind { Quoted, Bare, Code };
    TKind Kind = TKind::Bare;
    std::string Text;
};

// The code of one line of links.def, read left to right. Its failures name
// the file and the line.
class TLineCursor {
public:
    TLineCursor(std::string_view line, std::string_view fileName, size_t lineNumber)
        : Rest_(CodeOf(line))
        , FileName_(fileName)
        , LineNumber_(lineNumber)
    {
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw ESiteError(
            std::string(FileName_) + ":" + std::to_string(LineNumber_) + ": cannot read this column: " + what);
    }

    size_t LineNumber() const { return LineNumber_; }

    bool AtEnd()
    {
        SkipBlanks();
        return Rest_.empty();
    }

    bool Sees(std::string_view token)
    {
        SkipBlanks();
        return Rest_.starts_with(token);
    }

    bool Accept(std::string_view token)
    {
        if (!Sees(token))
            return false;
        Rest_.remove_prefix(token.size());
        return true;
    }

    // A bare word or a quoted text; none when the next thing is neither.
    std::optional<std::string> ReadName()
    {
        SkipBlanks();
        if (!Rest_.empty() && (Rest_.front() == '\'' || Rest_.front() == '"'))
            return ReadQuoted();
        if (Rest_.empty() || !IsWordStart(Rest_.front()))
            return std::nullopt;
        return std::string(TakeWhile(IsWordPart));
    }

    TScalar ReadScalar(std::string_view field)
    {
        SkipBlanks();
        char first = Rest_.empty() ? 0 : Rest_.front();
        if (first == '\'' || first == '"') {
            std::optional<std::string> text = ReadQuoted();
            if (!text)
                Fail("its " + std::string(field) + " is a quoted text that does not end on this line");
            return { TScalar::TKind::Quoted, std::move(*text) };
        }
        if (Accept("\\&"))
            return { TScalar::TKind::Code, std::string(TakeWhile(IsWordPart)) };
        if (IsNumberPart(first))
            return { TScalar::TKind::Bare, std::string(TakeWhile(IsNumberPart)) };
        if (IsWordStart(first))
            return { TScalar::TKind::Bare, std::string(TakeWhile(IsWordPart)) };
        Fail("expected its " + std::string(field) + ", found '" + std::string(Rest_.substr(0, 20)) + "'");
    }

private:
    void SkipBlanks()
    {
        while (!Rest_.empty() && IsBlank(Rest_.front()))
            Rest_.remove_prefix(1);
    }

    std::string_view TakeWhile(bool (*belongs)(char))
    {
        size_t length = 0;
        while (length < Rest_.size() && belongs(Rest_[length]))
            ++length;
        std::string_view taken = Rest_.substr(0, length);
        Rest_.remove_prefix(length);
        return taken;
    }

    // Perl's single quotes know two escapes, \\ and \' ; double quotes here
    // only \\ and \" , as the entries need no more. None when the text does
    // not end on the line.
    std::optional<std::string> ReadQuoted()
    {
        char quote = Rest_.front();
        std::string text;
        for (size_t i = 1; i < Rest_.size(); ++i) {
            char c = Rest_[i];
            if (c == quote) {
                Rest_.remove_prefix(i + 1);
                return text;
            }
            if (c == '\\' && i + 1 < Rest_.size() && (Rest_[i + 1] == quote || Rest_[i + 1] == '\\'))
                c = Rest_[++i];
            text += c;
        }
        return std::nullopt;
    }

    std::string_view Rest_;
    std::string_view FileName_;
    size_t LineNumber_;
};

constexpr std::array<std::string_view, 7> FieldNames { "position", "type", "form width", "maximum length",
    "not-null flag", "default", "pattern" };

enum TField { Position, Type, Width, MaxLength, NotNull, Default, Pattern };

// "%name = (", the opening of a Perl hash; none when the line has none.
std::optional<std::string> ReadHashOpening(TLineCursor& cursor)
{
    TLineCursor start = cursor;
    if (cursor.Accept("%")) {
        std::optional<std::string> name = cursor.ReadName();
        if (name && cursor.Accept("=") && cursor.Accept("("))
            return name;
    }
    cursor = start;
    return std::nullopt;
}

// A hash of other settings ends where a line's code ends with ")" or ");".
bool ClosesHash(std::string_view line)
{
    std::string_view code = CodeOf(line);
    if (code.ends_with(';'))
        code = WithoutBlanks(code.substr(0, code.size() - 1));
    return code.ends_with(')');
}

int64_t ReadCount(const TLineCursor& cursor, const TScalar& value, TField field)
{
    int64_t count = -1;
    const char* end = value.Text.data() + value.Text.size();
    auto [stop, error] = std::from_chars(value.Text.data(), end, count);
    if (value.Kind == TScalar::TKind::Code || error != std::errc() || stop != end || count < 0)
        cursor.Fail("its " + std::string(FieldNames[field]) + " '" + value.Text + "' is no whole number");
    return count;
}

// As Perl takes a value for true or false.
bool IsTrue(const TScalar& value)
{
    if (value.Kind == TScalar::TKind::Bare)
        return value.Text != "undef" && value.Text.find_first_not_of("0.+-") != std::string::npos;
    return value.Text != "" && value.Text != "0";
}

void SetDefault(const TLineCursor& cursor, const TScalar& value, TColumn& column)
{
    if (value.Kind == TScalar::TKind::Code) {
        if (value.Text != "get_date")
            cursor.Fail("its default \\&" + value.Text + " is code other than \\&get_date, today's date");
        column.DefaultIsToday = true;
        return;
    }
    if (value.Kind == TScalar::TKind::Bare && value.Text == "undef")
        return;
    column.Default = value.Text;
}

TColumn ColumnOf(const TLineCursor& cursor, std::string name, const std::array<TScalar, 7>& fields)
{
    TColumn column;
    column.Name = std::move(name);
    column.Line = cursor.LineNumber();
    int64_t position = ReadCount(cursor, fields[Position], Position);
    if (position > INT32_MAX)
        cursor.Fail("its position " + fields[Position].Text + " is out of range");
    column.Position = static_cast<int>(position);
    column.Type = fields[Type].Text;
    column.MaxLength = ReadCount(cursor, fields[MaxLength], MaxLength);
    column.NotNull = IsTrue(fields[NotNull]);
    SetDefault(cursor, fields[Default], column);
    if (!(fields[Pattern].Kind == TScalar::TKind::Bare && fields[Pattern].Text == "undef"))
        column.Pattern = fields[Pattern].Text;
    return column;
}

// name => [position, type, form width, maximum length, not-null flag,
// default, pattern], then a comma or the hash's closing. None when the line
// does not start like an entry.
std::optional<TColumn> ReadEntry(TLineCursor& cursor)
{
    std::optional<std::string> name = cursor.ReadName();
    if (!name || !cursor.Accept("=>") || !cursor.Accept("["))
        return std::nullopt;
    std::array<TScalar, 7> fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        // A trailing comma may stand before the ]: [0, 'numer', 5, 8, ].
        if (i > 0 && !cursor.Accept(",") && !cursor.Sees("]"))
            cursor.Fail("expected a comma before its " + std::string(FieldNames[i]));
        if (cursor.Sees("]"))
            cursor.Fail("it has " + std::to_string(i) + " fields, not " + std::to_string(fields.size()));
        fields[i] = cursor.ReadScalar(FieldNames[i]);
    }
    cursor.Accept(",");
    if (!cursor.Accept("]"))
        cursor.Fail("expected ] after its pattern, as a column has " + std::to_string(fields.size()) + " fields");
    cursor.Accept(",");
    if (cursor.Accept(")"))
        cursor.Accept(";");
    if (!cursor.AtEnd())
        cursor.Fail("more follows its ]");
    return ColumnOf(cursor, std::move(*name), fields);
}

[[noreturn]] void FailAt(std::string_view fileName, size_t line, const std::string& what)
{
    throw ESiteError(std::string(fileName) + ":" + std::to_string(line) + ": " + what);
}

void CheckNamesDiffer(const std::vector<TColumn>& columns, std::string_view fileName)
{
    std::unordered_map<std::string_view, const TColumn*> byName;
    for (const TColumn& column : columns) {
        auto [known, added] = byName.emplace(column.Name, &column);
        if (!added)
            FailAt(fileName, column.Line,
                "the column " + column.Name + " is defined twice, first at line " + std::to_string(known->second->Line));
    }
}

// Sorted by position, the positions must be 0 to n-1.
void CheckPositions(const std::vector<TColumn>& columns, std::string_view fileName)
{
    if (columns.empty())
        throw ESiteError(std::string(fileName) + ": no column definitions, such as ID => [0, 'numer', 5, 8, 1, '', '']");
    for (size_t i = 0; i < columns.size(); ++i) {
        const TColumn& column = columns[i];
        if (i > 0 && column.Position == columns[i - 1].Position)
            FailAt(fileName, column.Line,
                "the columns " + columns[i - 1].Name + " and " + column.Name + " both have position "
                    + std::to_string(column.Position));
        if (column.Position != static_cast<int>(i))
            throw ESiteError(std::string(fileName) + ": no column has position " + std::to_string(i)
                + ", though " + column.Name + " has " + std::to_string(column.Position));
    }
}

}

TLinksDef TLinksDef::Read(TByteSource& source, std::string_view fileName)
{
    TLinksDef definition;
    definition.FileName_ = fileName;
    TDataLines lines(source);
    std::string_view line;
    size_t lineNumber = 0;
    // Entries of hashes other than %db_def are not columns.
    bool inOtherHash = false;
    while (lines.ReadLine(line)) {
        TLineCursor cursor(line, fileName, ++lineNumber);
        if (std::optional<std::string> opened = ReadHashOpening(cursor))
            inOtherHash = *opened != "db_def";
        if (inOtherHash) {
            inOtherHash = !ClosesHash(line);
            continue;
        }
        if (std::optional<TColumn> column = ReadEntry(cursor))
            definition.Columns_.push_back(std::move(*column));
    }
    std::vector<TColumn>& columns = definition.Columns_;
    CheckNamesDiffer(columns, fileName);
    std::stable_sort(columns.begin(), columns.end(),
        [](const TColumn& a, const TColumn& b) { return a.Position < b.Position; });
    CheckPositions(columns, fileName);
    return definition;
}

const TColumn* TLinksDef::Find(std::string_view name) const
{
    auto found = std::find_if(
        Columns_.begin(), Columns_.end(), [name](const TColumn& column) { return column.Name == name; });
    return found == Columns_.end() ? nullptr : &*found;
}
