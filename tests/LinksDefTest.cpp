// A directory's links.def: its columns as written, in any order and with
// any names, the index variables by which its scripts find a value's column,
// the file as every directory ships it and as its keepers edit it, the lines
// it cannot read, and the rules its columns set for a value. Perl itself,
// where it can be run, reads every fixture too and must read it alike.

#include "directory/ColumnRules.h"
#include "directory/LinksDef.h"
#include "directory/SiteError.h"
#include "directory/SiteRecordLayout.h"
#include "testkit/MemoryStream.h"
#include "tests/LinksDefPerl.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The columns of LINKS 2.0's links.def, without most of what surrounds them
// there (tests/fixtures/links.def has it all).
const char* const StandardDef = R"(# Links definition file
$db_key = 'ID';
$db_delim = '|';

%db_def = (
        ID              => [0,  'numer', 5,     8,      1, '',          ''],
        Title           => [1,  'alpha', 40,    75,     1, '',          ''],
        URL             => [2,  'alpha', 40,    75,     1, 'http://',   '^http|news|mailto|ftp'],
        Date            => [3,  'date',  15,    15,     1, \&get_date,  ''],
        Category        => [4,  'alpha', 0,     150,    1, '',          ''],
        Description     => [5,  'alpha', '40x3', 500,   0, '',          ''],
        'Contact Name'  => [6,  'alpha', 40,    75,     1, '',          ''],
        'Contact Email' => [7,  'alpha', 40,    75,     1, '',          '.+@.+\..+'],
        Hits            => [8,  'numer', 10,    10,     1, '0',         '\d+'],
        isNew           => [9,  'alpha', 0,     5,      0, 'No',        ''],
        isPopular       => [10, 'alpha', 0,     5,      0, 'No',        ''],
        Rating          => [11, 'numer', 10,    10,     1, 0,           '^[\d\.]+$'],
        Votes           => [12, 'numer', 10,    10,     1, 0,           '^\d+$'],
        ReceiveMail     => [13, 'alpha', 10,    10,     1, 'Yes',       'No|Yes']
);

%db_select_fields = ( isNew => 'Yes,No', isPopular => 'Yes,No' );
1;
)";

// Reads a text as if it were the directory's links.def. The name given here is what the expected
// messages begin with, as in "links.def:3:". A small pieceSize hands the text over in parts, so a
// test can make lines cross the reads; the default gives no such limit.
TLinksDef ReadDef(std::string text, size_t pieceSize = SIZE_MAX)
{
    // The source ends with this function while the definition goes on to the caller, so the tests
    // count on a definition that needs nothing from its source once Read has returned.
    TMemorySource source(std::move(text), pieceSize);
    return TLinksDef::Read(source, "links.def");
}

// Entries in %db_def, the first on line 1, as Perl takes only these for
// columns.
std::string ColumnsDef(const std::string& entries)
{
    return "%db_def = (" + entries + ");\n";
}

// Keeps the order of Columns(), so comparing the result with a list checks the order of the
// columns and their number as well as their names.
std::vector<std::string> NamesOf(const TLinksDef& definition)
{
    std::vector<std::string> names;
    for (const TColumn& column : definition.Columns())
        names.push_back(column.Name);
    return names;
}

const char* const ReadWithoutComplaint = "(read without complaint)";

std::string ReadFailure(std::string text)
{
    try {
        ReadDef(std::move(text));
    } catch (const ESiteError& error) {
        return error.what();
    }
    return ReadWithoutComplaint;
}

// Each column as "name|position|type|maximum length|not-null|default|pattern",
// one a line, bytes outside printable ASCII as <hh>; a default of today's
// date as <today>.
std::string ColumnsOf(const TLinksDef& definition)
{
    // Makes bytes visible that a failure report would garble or hide: a line feed in a default
    // comes out as <0a> and the byte 0xE9 as <e9>, while a blank stays as it is.
    auto shown = [](const std::string& text) {
        std::string result;
        // The bytes must be taken as unsigned char. Where plain char is signed, 0xE9 would be
        // negative, and the shift further down would index before the start of the digits.
        for (unsigned char c : text) {
            if (c >= 0x20 && c <= 0x7E) {
                result += static_cast<char>(c);
                continue;
            }
            const char* digits = "0123456789abcdef";
            // The sum starts from a std::string so that each + appends a character; a bare "<"
            // plus a char would move a pointer instead. For 0xE9 the high half is 14, digit e, and
            // the low half is 9.
            result += std::string("<") + digits[c >> 4] + digits[c & 15] + ">";
        }
        return result;
    };
    std::string lines;
    // The column ID of the standard file gives "ID|0|numer|8|1||": the default and the pattern are
    // empty, so nothing stands between or after the last two bars. The line a column was read from
    // is left out, so tables that compare these texts do not check it.
    for (const TColumn& column : definition.Columns())
        lines += shown(column.Name) + "|" + std::to_string(column.Position) + "|" + shown(column.Type) + "|"
            + std::to_string(column.MaxLength) + "|" + (column.NotNull ? "1" : "0") + "|"
            + (column.DefaultIsToday ? "<today>" : shown(column.Default)) + "|" + shown(column.Pattern) + "\n";
    return lines;
}

std::string FixturePath(const std::string& name)
{
    return std::string(LINKS_DEF_FIXTURES) + "/" + name;
}

// The files every directory ships and a keeper's edit of it.
const char* const StockFile = "links.def";
const char* const EditedFile = "links-edited.def";

// What perl does with a file this reader refuses: refuses it too, or takes
// it (code Perl runs, a column or a delimiter no record of the directory's
// can have).
enum class TPerl { Refuses, Takes };

// Checks the fields of the standard columns one by one, with the text cut into small reads. The
// third value of an entry, such as 40 or '40x3', has no counterpart in the table, so this test
// says nothing about it.
TEST(LinksDef, ReadsEveryFieldOfTheStandardColumns)
{
    // Pieces of 7 bytes, so that lines cross the reads.
    TLinksDef definition = ReadDef(StandardDef, 7);
    // One row for each column, in position order. The position has no field of its own, as the
    // index of the row stands for it; a row put in the wrong place fails on its name and its
    // position.
    struct TExpected {
        const char* Name;
        const char* Type;
        int64_t MaxLength;
        bool NotNull;
        const char* Default;
        bool DefaultIsToday;
        const char* Pattern;
        size_t Line;
    };
    // Defaults are texts whatever way they were written: Hits has '0' in quotes and Rating a bare
    // 0, and both are expected as "0". The Date row has an empty default together with true for
    // today's date, since a \&get_date in the file becomes the flag and leaves the text empty.
    const TExpected expected[] = {
        { "ID", "numer", 8, true, "", false, "", 6 },
        { "Title", "alpha", 75, true, "", false, "", 7 },
        { "URL", "alpha", 75, true, "http://", false, "^http|news|mailto|ftp", 8 },
        { "Date", "date", 15, true, "", true, "", 9 },
        { "Category", "alpha", 150, true, "", false, "", 10 },
        { "Description", "alpha", 500, false, "", false, "", 11 },
        { "Contact Name", "alpha", 75, true, "", false, "", 12 },
        { "Contact Email", "alpha", 75, true, "", false, ".+@.+\\..+", 13 },
        { "Hits", "numer", 10, true, "0", false, "\\d+", 14 },
        { "isNew", "alpha", 5, false, "No", false, "", 15 },
        { "isPopular", "alpha", 5, false, "No", false, "", 16 },
        { "Rating", "numer", 10, true, "0", false, "^[\\d\\.]+$", 17 },
        { "Votes", "numer", 10, true, "0", false, "^\\d+$", 18 },
        { "ReceiveMail", "alpha", 10, true, "Yes", false, "No|Yes", 19 },
    };
    // ASSERT ends the test here when the number is wrong. An EXPECT would go on to the loop, which
    // indexes up to 13 and would read past the end of a shorter list.
    ASSERT_EQ(definition.Columns().size(), 14u);
    for (int position = 0; position < 14; ++position) {
        const TExpected& row = expected[position];
        const TColumn& column = definition.Columns()[position];
        // Puts the name of the column into the report of a failed check below, which would
        // otherwise give the same source line for all 14 rows.
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(column.Name, row.Name);
        EXPECT_EQ(column.Position, position);
        EXPECT_EQ(column.Type, row.Type);
        EXPECT_EQ(column.MaxLength, row.MaxLength);
        EXPECT_EQ(column.NotNull, row.NotNull);
        EXPECT_EQ(column.Default, row.Default);
        EXPECT_EQ(column.DefaultIsToday, row.DefaultIsToday);
        EXPECT_EQ(column.Pattern, row.Pattern);
        EXPECT_EQ(column.Line, row.Line);
    }
    EXPECT_EQ(definition.FileName(), "links.def");
}

// LINKS 2.0's columns with four added between them.
const char* const EighteenColumnsDef = R"(%db_def = (
    ID => [0, 'numer', 5, 8, 1, '', ''],
    Title => [1, 'alpha', 40, 75, 1, '', ''],
    'Program Name' => [2, 'alpha', 40, 100, 0, '', ''],
    URL => [3, 'alpha', 40, 75, 1, 'http://', '^http|news|mailto|ftp'],
    Date => [4, 'date', 15, 15, 1, \&get_date, ''],
    Category => [5, 'alpha', 0, 150, 1, '', ''],
    Description => [6, 'alpha', '40x3', 500, 0, '', ''],
    'Contact Name' => [7, 'alpha', 40, 75, 1, '', ''],
    'Contact Email' => [8, 'alpha', 40, 75, 1, '', '.+@.+\..+'],
    Hits => [9, 'numer', 10, 10, 1, '0', '\d+'],
    isNew => [10, 'alpha', 0, 5, 0, 'No', ''],
    isPopular => [11, 'alpha', 0, 5, 0, 'No', ''],
    isLinked => [12, 'alpha', 0, 5, 0, "No", 'No|Yes'],
    Rating => [13, 'numer', 10, 10, 1, 0, '^[\d\.]+$'],
    Votes => [14, 'numer', 10, 10, 1, 0, '^\d+$'],
    Status => [15, 'alpha', 10, 20, 1, 'pending', '^(pending|active|closed)$'],
    ReceiveMail => [16, 'alpha', 10, 10, 1, 'Yes', 'No|Yes'],
    Company => [17, 'alpha', 40, 120, 0, '', ''],
);
)";

TEST(LinksDef, ReadsEighteenColumnsWithTheAddedOnesInTheirPlaces)
{
    TLinksDef definition = ReadDef(EighteenColumnsDef);
    EXPECT_EQ(NamesOf(definition),
        (std::vector<std::string> { "ID", "Title", "Program Name", "URL", "Date", "Category", "Description",
            "Contact Name", "Contact Email", "Hits", "isNew", "isPopular", "isLinked", "Rating", "Votes", "Status",
            "ReceiveMail", "Company" }));
    const TColumn* program = definition.Find("Program Name");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->Position, 2);
    EXPECT_EQ(program->MaxLength, 100);
    EXPECT_FALSE(program->NotNull);
    const TColumn* status = definition.Find("Status");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Default, "pending");
    EXPECT_EQ(status->Pattern, "^(pending|active|closed)$");
    EXPECT_EQ(definition.Find("isLinked")->Default, "No");
    EXPECT_EQ(definition.Find("Company")->Position, 17);
}

// Columns renamed and reordered, Date listed first though last.
const char* const OutOfOrderDef = R"(%db_def = (
    Date     => [13, 'date', 15, 15, 1, \&get_date, ''],
    ID       => [0, 'numer', 5, 8, 1, '', ''],
    Name     => [1, 'alpha', 40, 75, 1, '', ''],
    Link     => [2, 'alpha', 40, 75, 1, 'http://', '^http'],
    Summary  => [3, 'alpha', '40x3', 500, 0, '', ''],
    Owner    => [4, 'alpha', 40, 75, 1, '', ''],
    Mail     => [5, 'alpha', 40, 75, 1, '', '.+@.+\..+'],
    Hits     => [6, 'numer', 10, 10, 1, '0', '\d+'],
    Category => [7, 'alpha', 0, 150, 1, '', ''],
    isNew    => [8, 'alpha', 0, 5, 0, 'No', ''],
    isPopular => [9, 'alpha', 0, 5, 0, 'No', ''],
    Rating   => [10, 'numer', 10, 10, 1, 0, ''],
    Votes    => [11, 'numer', 10, 10, 1, 0, ''],
    ReceiveMail => [12, 'alpha', 10, 10, 1, 'Yes', 'No|Yes'],
);
)";

TEST(LinksDef, PutsColumnsListedOutOfOrderInPositionOrder)
{
    TLinksDef definition = ReadDef(OutOfOrderDef);
    EXPECT_EQ(NamesOf(definition),
        (std::vector<std::string> { "ID", "Name", "Link", "Summary", "Owner", "Mail", "Hits", "Category", "isNew",
            "isPopular", "Rating", "Votes", "ReceiveMail", "Date" }));
    ASSERT_NE(definition.Find("Category"), nullptr);
    EXPECT_EQ(definition.Find("Category")->Position, 7);
    EXPECT_EQ(definition.Find("Date")->Position, 13);
    EXPECT_TRUE(definition.Find("Date")->DefaultIsToday);
    EXPECT_EQ(definition.Find("Date")->Line, 2u);
    // Names are bytes, exactly: the old names are gone.
    EXPECT_EQ(definition.Find("Title"), nullptr);
    EXPECT_EQ(definition.Find("URL"), nullptr);
    EXPECT_EQ(definition.Find("category"), nullptr);
}

// Lines ended by CR LF, comments, and settings of other shapes.
const char* const CommentedDef = "#!/usr/bin/perl\r\n"
                                 "\r\n"
                                 "# ID => [5, 'numer', 5, 8, 1, '', ''],   a column put away\r\n"
                                 "%db_def = (ID => [0, 'numer', 5, 8, 1, '', ''], # the key\r\n"
                                 "\tNote => [1, 'alpha', 40, 75, 0, '# no comment', '^#\\d+$'],\t# a hash in quotes\r\n"
                                 "    Code => [2, 'alpha', 10, 10, 0, undef, undef,],);\r\n"
                                 "%db_sort = (\r\n"
                                 "    Rank => [7, 'numer'],\r\n"
                                 ");\r\n"
                                 "@db_cols = ('ID', 'Note', 'Code');\r\n"
                                 "1;";

TEST(LinksDef, SkipsCommentsBlankLinesAndOtherSettings)
{
    TLinksDef definition = ReadDef(CommentedDef);
    EXPECT_EQ(NamesOf(definition), (std::vector<std::string> { "ID", "Note", "Code" }));
    EXPECT_EQ(definition.Find("Note")->Default, "# no comment");
    EXPECT_EQ(definition.Find("Note")->Pattern, "^#\\d+$");
    EXPECT_EQ(definition.Find("Code")->Default, "");
    EXPECT_EQ(definition.Find("Code")->Pattern, "");
}

struct TQuotedText {
    const char* Name;
    const char* Written;
    const char* Text;
};

const std::vector<TQuotedText>& QuotedTexts()
{
    static const std::vector<TQuotedText> cases = {
        { "single quote escaped", R"('it\'s')", "it's" },
        { "backslash escaped", R"('a\\b')", "a\\b" },
        { "other backslashes kept", R"('\d+\.')", "\\d+\\."},
        { "double quotes in single", R"('say "hi"')", "say \"hi\"" },
        { "double quote escaped", R"("say \"hi\"")", "say \"hi\"" },
        { "backslash in double quotes", R"("\\d")", "\\d" },
        { "single quote in double", R"("it's")", "it's" },
        { "empty", "''", "" },
        { "bare number", "42", "42" },
        { "comma inside", "'a, b'", "a, b" },
        { "bracket inside", "'[x]'", "[x]" },
        // Double quotes as Perl 5.36 makes their values; each checked with perl.
        { "escaped backslash and dollar", R"("^\\d+\$")", "^\\d+$" },
        { "an unknown escape drops its backslash", R"("^\d+")", "^d+" },
        { "an escaped dot", R"("a\.b")", "a.b" },
        { "hexadecimal", R"("\x41\x4a\x4")", "AJ\x04" },
        { "hexadecimal in braces", R"("\x{42}\x{ 43 }\x{4_4}")", "BCD" },
        { "octal", R"("\101\0123")", "A\n3" },
        { "octal stops at 8", R"("\18")", "\x01" "8" },
        { "octal in braces", R"("\o{101}")", "A" },
        { "control escapes", R"("\t\n\r\f\b\a\e")", "\t\n\r\f\b\a\x1b" },
        { "control characters by name", R"("\c[\cA\c?")", "\x1b\x01\x7f" },
        { "quotemeta up to \\E", R"("\Qa.b\E.c")", "a\\.b.c" },
        { "quotemeta quotes bytes beyond ASCII", R"("\Q\xe9\E")", "\\\xe9" },
        { "quotemeta inside an upper case", R"("\Ua\Qb.c\Ed\Ee")", "AB\\.CDe" },
        { "\\u before \\L", R"("\u\LAB")", "Ab" },
        { "\\L before \\u, read swapped", R"("\L\uaB")", "Ab" },
        { "\\L ends \\U", R"("\Ua\Lb")", "Ab" },
        { "\\E ends \\u on its way to \\Q", R"("\Qa\ub\E.c")", "aB.c" },
        { "\\L right before \\E does nothing", R"("\Ua\L\Eb")", "AB" },
        { "a \\E with nothing open does nothing", R"("\Ua\E\Eb")", "Ab" },
        { "an @ before no name is itself", R"("a@ a@.b a@")", "a@ a@.b a@" },
        { "escaped sigils and quote", R"("\@\$\"")", "@$\"" },
        { "unknown letters and digits", R"("\y\i\8")", "yi8" },
        { "q with nesting braces", R"(q{a{b}c\}d})", "a{b}c}d" },
        { "qq", R"(qq{say "hi" \x41})", "say \"hi\" A" },
        { "single quotes keep other escapes", R"('a\'b\\c\d')", "a'b\\c\\d" },
        { "a quoted text over two lines", "\"a\nb\"", "a\nb" },
        // Perl drops the CR of a CR LF line end inside a text too.
        { "a quoted text over two lines ended by CR LF", "'a\r\nb\r\r\nc'", "a\nb\r\nc" },
    };
    return cases;
}

std::string QuotedTextDef(const TQuotedText& row)
{
    return ColumnsDef(std::string("Field => [0, 'alpha', 10, 10, 0, ") + row.Written + ", " + row.Written + "]\n");
}

TEST(LinksDef, ReadsQuotedTextsAsPerlDoes)
{
    for (const TQuotedText& row : QuotedTexts()) {
        SCOPED_TRACE(row.Name);
        TLinksDef definition = ReadDef(QuotedTextDef(row));
        EXPECT_EQ(definition.Columns()[0].Default, row.Text);
        EXPECT_EQ(definition.Columns()[0].Pattern, row.Text);
    }
}

struct TNotNull {
    const char* Written;
    bool NotNull;
};

const std::vector<TNotNull> NotNulls = { { "1", true }, { "0", false }, { "'1'", true }, { "'0'", false },
    { "''", false }, { "2", true }, { "undef", false } };

std::string NotNullDef(const TNotNull& row)
{
    return ColumnsDef(std::string("Field => [0, 'alpha', 10, 10, ") + row.Written + ", '', '']\n");
}

TEST(LinksDef, NotNullIsPerlsTruth)
{
    for (const TNotNull& row : NotNulls) {
        SCOPED_TRACE(row.Written);
        TLinksDef definition = ReadDef(NotNullDef(row));
        EXPECT_EQ(definition.Columns()[0].NotNull, row.NotNull);
    }
}

struct TRefusal {
    const char* Name;
    std::string Text;
    const char* Message;
    TPerl Perl = TPerl::Takes;
};

// A column after ID, on line 3.
std::string EntryDef(const char* line)
{
    return "%db_def = (\n    ID => [0, 'numer', 5, 8, 1, '', ''],\n" + std::string(line) + "\n);\n";
}

const std::vector<TRefusal> EntryRefusals = {
    { "six fields", EntryDef("    Title => [1, 'alpha', 40, 75, 1, ''],"),
        "links.def:3: cannot read this column: it has 6 fields, not 7", TPerl::Takes },
    { "six fields and a comma", EntryDef("    Title => [1, 'alpha', 40, 75, 1, '',],"),
        "links.def:3: cannot read this column: it has 6 fields, not 7", TPerl::Takes },
    { "eight fields", EntryDef("    Title => [1, 'alpha', 40, 75, 1, '', '', 9],"),
        "links.def:3: cannot read this column: expected ] after its pattern, as a column has 7 fields", TPerl::Takes },
    { "a length that is no number", EntryDef("    Title => [1, 'alpha', 40, 'long', 1, '', ''],"),
        "links.def:3: cannot read this column: its maximum length 'long' is no whole number", TPerl::Takes },
    { "a negative position", EntryDef("    Title => [-1, 'alpha', 40, 75, 1, '', ''],"),
        "links.def:3: cannot read this column: its position '-1' is no whole number", TPerl::Takes },
    // Perl's quoted texts run over lines: these run to the end of the file.
    { "an unended quote", EntryDef("    Title => [1, 'alpha', 40, 75, 1, 'abc, ''],"),
        "links.def:3: the quoted text that starts here does not end", TPerl::Refuses },
    { "an unended last quote", EntryDef("    Title => [1, 'alpha', 40, 75, 1, '', 'abc],"),
        "links.def:3: the quoted text that starts here does not end", TPerl::Refuses },
    { "code other than the date", EntryDef("    Title => [1, 'alpha', 40, 75, 1, \\&get_time, ''],"),
        "links.def:3: cannot read this column: its default \\&get_time is code other than \\&get_date, today's "
        "date", TPerl::Takes },
    { "no closing bracket", EntryDef("    Title => [1, 'alpha', 40, 75, 1, '', ''"),
        "links.def:3: cannot read this column: expected ] after its pattern, as a column has 7 fields (at line 4)",
        TPerl::Refuses },
    { "more after the entry", EntryDef("    Title => [1, 'alpha', 40, 75, 1, '', ''] x"),
        "links.def:3: cannot read this column: more follows its ]", TPerl::Refuses },
    { "a missing comma", EntryDef("    Title => [1 'alpha', 40, 75, 1, '', ''],"),
        "links.def:3: cannot read this column: expected a comma before its type", TPerl::Refuses },
    { "a field it cannot read", EntryDef("    Title => [1, 'alpha', 40, 75, 1, '', /x/],"),
        "links.def:3: cannot read this column: expected its pattern, found '/x/],'", TPerl::Takes },
};

TEST(LinksDef, RefusesAnEntryItCannotReadWithItsLine)
{
    for (const TRefusal& row : EntryRefusals) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(row.Text), row.Message);
    }
}

// The directory's own links.def ends the line of Votes in two commas: Perl
// takes the second for nothing.
std::string TwoCommasDef()
{
    std::string text = StandardDef;
    const std::string votes = "'^\\d+$'],\n";
    text.replace(text.find(votes), votes.size(), "'^\\d+$'],,\n");
    return text;
}

TEST(LinksDef, ReadsTheDirectorysFileWhoseLineEndsInTwoCommas)
{
    TLinksDef definition = ReadDef(TwoCommasDef());
    ASSERT_EQ(definition.Columns().size(), 14u);
    EXPECT_EQ(definition.Find("Votes")->Pattern, "^\\d+$");
    EXPECT_EQ(definition.Find("ReceiveMail")->Position, 13);
}

struct TPerlList {
    const char* Name;
    const char* Text;
    const char* Columns; // as perl printed them after `do "links.def"`
};

const std::vector<TPerlList> PerlLists = {
    { "commas repeated, trailing, and after a quoted name", R"(%db_def = (
    ID => [0, 'numer', 5, 8, 1, '', ''],,
    Title => [1,, 'alpha', 40, 75,, 1, '', '',,],
    'Contact Name', [2, 'alpha', 40, 75, 1, '', ''],
    "Contact Email", [3 => 'alpha', 40 => 75, 1, '', ''],,
);
)",
        "ID|0|numer|8|1||\n"
        "Title|1|alpha|75|1||\n"
        "Contact Name|2|alpha|75|1||\n"
        "Contact Email|3|alpha|75|1||\n" },
    { "comments at line ends, an entry over lines", R"(%db_def = (   # the columns
    ID => [0, 'numer', 5, 8, 1, '', ''], # the key, 'quoted' # twice
    Note => [1, 'alpha', 40, # a form field of 40
         75, 0, '# no comment',
         '^#\d+$'],
);
)",
        "ID|0|numer|8|1||\n"
        "Note|1|alpha|75|0|# no comment|^#\\d+$\n" },
    { "numbers as Perl writes them", R"(%db_def = (
    A => [0, 'alpha', 5, 010, 00, 0.50, ''],
    B => [1, 'alpha', 5, 1_000, 0.0, -0, ''],
    C => [2, 'alpha', 5, 0x4B, '0.0', +5, ''],
    D => [3, 'alpha', 5, 0b11, 2, 1e3, ''],
    E => [4, 'alpha', 5, 75.0, -1, 010, ''],
);
)",
        "A|0|alpha|8|0|0.5|\n"
        "B|1|alpha|1000|0|0|\n"
        "C|2|alpha|75|1|5|\n"
        "D|3|alpha|3|1|1000|\n"
        "E|4|alpha|75|1|8|\n" },
    { "names: any word before =>, a number, quoting forms", R"(%db_def = (
    length => [0, 'alpha', 5, 5, 0, '', ''],
    4 => [1, 'alpha', 5, 5, 0, '', ''],
    q => [2, 'alpha', 5, 5, 0, '', ''],
    "Big Name" => [3, q{alpha}, 5, 5, 0, qq{say "hi"}, q(a\)b)],
);
)",
        "length|0|alpha|5|0||\n"
        "4|1|alpha|5|0||\n"
        "q|2|alpha|5|0||\n"
        "Big Name|3|alpha|5|0|say \"hi\"|a)b\n" },
    { "other statements passed over whole, nothing after __END__",
        R"($db_file_name = $db_links_name;  # set in links.cfg
@search_fields = (1, 2, 5);
@db_not_shown = qw(Hits Rating;);
%add_system_fields = (
    isNew => 'No',
    Rank => [7, 'numer'],
);
sub build_list { my $text = "a;b}"; if ($text) { return 1 } else { return 0 } }
%db_def = (ID => [0, 'numer', 5, 8, 1, '', '']);
$db_key = 'ID';
1;
__END__
%db_def = (Other => [1, 'alpha', 5, 5, 0, '', '']);
)",
        "ID|0|numer|8|1||\n" },
};

TEST(LinksDef, ReadsPerlListsAsPerlDoes)
{
    for (const TPerlList& row : PerlLists) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ColumnsOf(ReadDef(row.Text)), row.Columns);
    }
}

// Each file ends as links.def does, in the "1;" Perl's require needs.
std::vector<TRefusal> EndedAsLinksDef(std::vector<TRefusal> cases)
{
    for (TRefusal& row : cases)
        row.Text += "1;\n";
    return cases;
}

// The start of %db_def, its entry of ID on line 2.
const std::string EntriesBefore = "%db_def = (\n    ID => [0, 'numer', 5, 8, 1, '', ''],\n";

const std::vector<TRefusal> CodeRefusals = EndedAsLinksDef({
    // Perl calls a function of that name if there is one.
    { "a bare name before a comma", EntriesBefore + "    Title, [1, 'alpha', 40, 75, 1, '', ''],\n);\n",
        "links.def:3: cannot read this column: its name Title is a bare word before a comma, which Perl may read "
        "as a call: write Title => or quote it", TPerl::Takes },
    { "a bare word for a value", EntriesBefore + "    Title => [1, alpha, 40, 75, 1, '', ''],\n);\n",
        "links.def:3: cannot read this column: its type is the bare word alpha, which Perl may read as a call: "
        "quote it", TPerl::Takes },
    // Perl: syntax error near "[,".
    { "a comma before the first field", EntriesBefore + "    Title => [, 1, 'alpha', 40, 75, 1, '', ''],\n);\n",
        "links.def:3: cannot read this column: expected its position, found ', 1, 'alpha', 40, 75'", TPerl::Refuses },
    // Perl: Final $ should be \$ or $name.
    { "a $ ending double quotes", EntriesBefore + "    Votes => [1, 'numer', 10, 10, 1, 0, \"^\\d+$\"],\n);\n",
        "links.def:3: a $ ends this double-quoted text, which Perl refuses: write \\$ for a dollar sign, or use "
        "single quotes", TPerl::Refuses },
    { "a variable in double quotes", EntriesBefore + "    Votes => [1, 'numer', 10, 10, 1, \"$x\", ''],\n);\n",
        "links.def:3: $x in double quotes is a variable, which is code: write \\$ for a dollar sign, or use single "
        "quotes", TPerl::Takes },
    // Perl makes "site.com" of it.
    { "an array in double quotes",
        EntriesBefore + "    Mail => [1, 'alpha', 40, 75, 1, \"site@example.com\", ''],\n);\n",
        "links.def:3: @example in double quotes is an array, which is code: write \\@ for an at sign, or use "
        "single quotes", TPerl::Takes },
    { "a named character", EntriesBefore + "    Mail => [1, 'alpha', 40, 75, 1, \"\\N{U+41}\", ''],\n);\n",
        "links.def:3: \\N in double quotes names a character, which makes a text of characters where the "
        "directory's are bytes: write the bytes as \\xHH", TPerl::Takes },
    { "a character beyond a byte", EntriesBefore + "    Mail => [1, 'alpha', 40, 75, 1, \"\\x{100}\", ''],\n);\n",
        "links.def:3: \\x stands for a character beyond one byte, which makes a text of characters where the "
        "directory's are bytes: write the bytes as \\xHH", TPerl::Takes },
    // Perl: syntax error near "\U\L".
    { "\\L right after \\U", EntriesBefore + "    Title => [1, 'alpha', 40, 75, 1, \"\\U\\Lx\", ''],\n);\n",
        "links.def:3: \\L closes the \\U before it with nothing between, which Perl refuses", TPerl::Refuses },
    // Perl: Illegal octal digit '8'.
    { "an octal number with an 8", EntriesBefore + "    Title => [1, 'alpha', 40, 08, 1, '', ''],\n);\n",
        "links.def:3: cannot read this column: its maximum length 08 is no number Perl reads as written",
        TPerl::Refuses },
    // Perl calls it as it reads the file, and there is no such function yet.
    { "a call for a default", EntriesBefore + "    Title => [1, 'alpha', 40, 75, 1, &get_date, ''],\n);\n",
        "links.def:3: cannot read this column: its default &get_date is code, which this reader does not run",
        TPerl::Refuses },
    { "code changing a column", EntriesBefore + ");\n$db_def{ID}[3] = 9;\n",
        "links.def:4: code uses $db_def here, which this reader does not run: set it only as %db_def = (...);",
        TPerl::Takes },
    { "a lexical %db_def", "my %db_def = (ID => [0, 'numer', 5, 8, 1, '', '']);\n",
        "links.def:1: code uses %db_def here, which this reader does not run: set it only as %db_def = (...);",
        TPerl::Takes },
    { "%db_def under a condition", EntriesBefore + ") if $x;\n",
        "links.def:3: more follows the setting of %db_def: 'if $x;', which is code", TPerl::Takes },
    { "%db_def twice", EntriesBefore + ");\n%db_def = (ID => [0, 'numer', 5, 8, 1, '', '']);\n",
        "links.def:4: %db_def is set again, first at line 1", TPerl::Takes },
    { "a here-document", "$intro = <<EOT;\n%db_def = (X => 1);\nEOT\n" + EntriesBefore + ");\n",
        "links.def:1: a here-document, which this reader does not read", TPerl::Takes },
    // Perl reads 01.5 as 01 . 5, "15".
    { "an octal number and a fraction", EntriesBefore + "    Title => [1, 'alpha', 40, 01.5, 1, '', ''],\n);\n",
        "links.def:3: cannot read this column: expected a comma before its not-null flag", TPerl::Takes },
    { "a block never closed", EntriesBefore + ");\nsub check {\n    return 1;\n",
        "links.def:4: the { here is never closed, which Perl refuses", TPerl::Refuses },
    { "a bracket closing another", "@x = (1, 2];\n" + EntriesBefore + ");\n",
        "links.def:1: this ] closes nothing opened before it, which Perl refuses", TPerl::Refuses },
});

TEST(LinksDef, RefusesCodeAndWhatPerlWouldReadOtherwiseNamingTheLine)
{
    for (const TRefusal& row : CodeRefusals) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(row.Text), row.Message);
    }
}

// Perl takes every one of these; the refused ones set another delimiter.
const std::string OneColumn = "%db_def = (ID => [0, 'numer', 5, 8, 1, '', '']);\n";

const std::vector<TRefusal> Delimiters = {
    { "a pipe", "$db_delim = '|';\n" + OneColumn, ReadWithoutComplaint },
    { "a pipe in double quotes", "$db_delim = \"|\";\n" + OneColumn, ReadWithoutComplaint },
    { "an escaped pipe in double quotes is a pipe", "$db_delim = \"\\|\";\n" + OneColumn, ReadWithoutComplaint },
    { "none, as in the tests' files", OneColumn, ReadWithoutComplaint },
    { "the last setting counts, as in Perl", "$db_delim = '~';\n$db_delim = '|';\n" + OneColumn, ReadWithoutComplaint },
    { "a tilde", "$db_key = 'ID';\n$db_delim = '~';\n" + OneColumn,
        "links.def:2: the records' delimiter $db_delim is '~', and records are written with '|' only" },
    { "an escaped pipe in single quotes is two bytes", "$db_delim = '\\|';\n" + OneColumn,
        "links.def:1: the records' delimiter $db_delim is '\\|', and records are written with '|' only" },
    { "after the OneColumn", OneColumn + "%db_sort = ();\n$db_delim = '::';\n",
        "links.def:3: the records' delimiter $db_delim is '::', and records are written with '|' only" },
    { "code", "$db_delim = $pipe;\n" + OneColumn,
        "links.def:1: $db_delim is set to '$pipe;', which is code or no text" },
    // A message shows no control byte as it is, nor the CR of a line end.
    { "code on a line ended by CR LF", "$db_delim = $pipe;\r\n" + OneColumn,
        "links.def:1: $db_delim is set to '$pipe;', which is code or no text" },
    { "an escape character", "$db_delim = \"\\e\";\n" + OneColumn,
        "links.def:1: the records' delimiter $db_delim is '\\x1B', and records are written with '|' only" },
};

TEST(LinksDef, TakesOnlyThePipeForTheRecordsDelimiter)
{
    for (const TRefusal& row : Delimiters) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(row.Text), row.Message);
    }
}

// Perl takes every one of these: they make no record of the directory's.
const std::vector<TRefusal> RecordRefusals = {
    { "a gap", ColumnsDef("A => [0, 'alpha', 1, 1, 0, '', ''],\nC => [2, 'alpha', 1, 1, 0, '', '']\n"),
        "links.def: no column has position 1, though C has 2" },
    { "no position 0", ColumnsDef("A => [1, 'alpha', 1, 1, 0, '', '']\n"),
        "links.def: no column has position 0, though A has 1" },
    { "a position twice",
        ColumnsDef("A => [0, 'alpha', 1, 1, 0, '', ''],\nB => [1, 'alpha', 1, 1, 0, '', ''],\n"
                   "C => [1, 'alpha', 1, 1, 0, '', '']\n"),
        "links.def:3: the columns B and C both have position 1" },
    { "a name twice", ColumnsDef("A => [0, 'alpha', 1, 1, 0, '', ''],\n'A' => [1, 'alpha', 1, 1, 0, '', '']\n"),
        "links.def:2: the column A is defined twice, first at line 1" },
    { "no column", "%db_def = (\n);\n1;\n",
        "links.def: no column definitions, such as ID => [0, 'numer', 5, 8, 1, '', '']" },
    // Perl takes entries outside %db_def for no columns.
    { "entries outside %db_def", "A => [0, 'alpha', 1, 1, 0, '', ''];\n%db_sort = (B => [0, 'alpha']);\n",
        "links.def: no column definitions, such as ID => [0, 'numer', 5, 8, 1, '', '']" },
};

TEST(LinksDef, RefusesPositionsAndNamesThatDoNotMakeOneRecord)
{
    for (const TRefusal& row : RecordRefusals) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(row.Text), row.Message);
    }
}

TLinksDef ReadFixture(const std::string& name)
{
    return ReadDef(ReadWholeFile(FixturePath(name)));
}

// The 18 columns of the record the import writes without a links.def, as
// a directory's links.def defines them.
const char* const StockColumns = "ID|0|numer|8|1||\n"
                                 "Title|1|alpha|75|1||\n"
                                 "URL|2|alpha|75|1|http://|^http|news|mailto|ftp\n"
                                 "Date|3|date|15|1|<today>|\n"
                                 "Category|4|alpha|150|1||\n"
                                 "Keywords|5|alpha|100|0||\n"
                                 "Description|6|alpha|500|0||\n"
                                 "Image|7|alpha|100|0||\n"
                                 "Contact Name|8|alpha|75|1||\n"
                                 "Contact Email|9|alpha|75|1||.+@.+\\..+\n"
                                 "Hits|10|numer|10|1|0|\\d+\n"
                                 "isNew|11|alpha|5|0|No|\n"
                                 "isPopular|12|alpha|5|0|No|\n"
                                 "Rating|13|numer|10|1|0|^[\\d\\.]+$\n"
                                 "Votes|14|numer|10|1|0|^\\d+$\n"
                                 "ReceiveMail|15|alpha|10|1|Yes|No|Yes\n"
                                 "Notes|16|alpha|255|0||\n"
                                 "isLinked|17|alpha|5|0|No|^(Yes|No)$\n";

struct TIndexExpected {
    TIndexVariable Variable;
    int Position;
    size_t Line;
};

void ExpectIndexes(const TLinksDef& definition, const std::vector<TIndexExpected>& expected)
{
    for (const TIndexExpected& row : expected) {
        SCOPED_TRACE(std::string(NameOf(row.Variable)));
        std::optional<TIndexSetting> index = definition.Index(row.Variable);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->Position, row.Position);
        EXPECT_EQ(index->Line, row.Line);
    }
}

// Its tabs, its "],,", \&get_date, the variables of links.cfg, the settings
// several to a line and the loop it ends with, which reads %db_def.
TEST(LinksDef, ReadsTheFileEveryDirectoryShips)
{
    TLinksDef definition = ReadFixture(StockFile);
    EXPECT_EQ(ColumnsOf(definition), StockColumns);
    ExpectIndexes(definition,
        { { TIndexVariable::Url, 2, 51 }, { TIndexVariable::Title, 1, 53 }, { TIndexVariable::Category, 4, 51 },
            { TIndexVariable::Modified, 3, 51 }, { TIndexVariable::ContactName, 8, 53 },
            { TIndexVariable::ContactEmail, 9, 53 } });
    ASSERT_TRUE(definition.Key());
    EXPECT_EQ(definition.Key()->Name, "ID");
    EXPECT_EQ(definition.Key()->Line, 42u);
    EXPECT_EQ(definition.Find("Votes")->Line, 31u);
}

// A column added, another renamed, a pattern changed, more settings, and the
// index variables moved with the columns.
TEST(LinksDef, ReadsTheFileAsAKeeperEditsIt)
{
    TLinksDef definition = ReadFixture(EditedFile);
    EXPECT_EQ(NamesOf(definition),
        (std::vector<std::string> { "ID", "Site Name", "Country", "URL", "Date", "Category", "Keywords", "Description",
            "Image", "Contact Name", "Contact Email", "Hits", "isNew", "isPopular", "Rating", "Votes", "ReceiveMail",
            "Notes", "isLinked" }));
    EXPECT_EQ(definition.Find("Country")->Default, "Korea");
    EXPECT_EQ(definition.Find("URL")->Pattern, "^https?://");
    ExpectIndexes(definition,
        { { TIndexVariable::Url, 3, 54 }, { TIndexVariable::Title, 1, 56 }, { TIndexVariable::Category, 5, 54 },
            { TIndexVariable::Modified, 4, 54 }, { TIndexVariable::ContactName, 9, 56 },
            { TIndexVariable::ContactEmail, 10, 56 } });
}

TEST(LinksDef, LeavesUnsetWhatTheFileDoesNotSet)
{
    TLinksDef definition = ReadDef(StandardDef);
    for (TIndexVariable variable : IndexVariables)
        EXPECT_FALSE(definition.Index(variable)) << NameOf(variable);
    ASSERT_TRUE(definition.Key());
    EXPECT_FALSE(ReadDef(ColumnsDef("ID => [0, 'numer', 5, 8, 1, '', '']")).Key());
}

// Two columns, and what a file may hold beside them.
const std::string TwoColumns
    = "%db_def = (\n    ID => [0, 'numer', 5, 8, 1, '', ''],\n    Title => [1, 'alpha', 40, 75, 1, '', ''],\n);\n";
const char* const TwoColumnsRead = "ID|0|numer|8|1||\nTitle|1|alpha|75|1||\n";

// The loop every links.def ends with.
const std::string ClosingLoop = "@db_cols = ();\n"
                                "foreach (sort { $db_def{$a}[0] <=> $db_def{$b}[0] } keys %db_def) {\n"
                                "\tpush (@db_cols, $_);\n"
                                "\t$db_sort{$_}        = $db_def{$_}[1];\n"
                                "\t$db_lengths{$_}     = $db_def{$_}[3];\n"
                                "\t($_ eq $db_key) and $db_key_pos = $db_def{$_}[0];\n"
                                "}\n"
                                "\n"
                                "1;\n";

struct TReadCase {
    const char* Name;
    std::string Text;
    const char* Columns;
};

// Perl reads each of these as it reads the two columns alone; each ends in
// the "1;" that Perl's require needs, as every links.def does.
const std::vector<TReadCase> SettingsRead = [] {
    std::vector<TReadCase> cases = {
        { "the loop every links.def ends with", TwoColumns + "$db_key = 'ID';\n" + ClosingLoop, TwoColumnsRead },
        { "a loop with a variable of its own",
            TwoColumns + "foreach my $column (keys %db_def) { $lengths{$column} = $db_def{$column}[3]; }\n",
            TwoColumnsRead },
        { "loops over keys inside one another", TwoColumns
                + "foreach my $outer (keys %db_def) {\n"
                  "    foreach (sort keys %db_def) { $pairs{$outer}{$_} = $db_def{$outer}[3] + $db_def{$_}[3]; }\n"
                  "    $after = $db_def{$outer}[0];\n}\n",
            TwoColumnsRead },
        { "a statement ending in a loop over keys", TwoColumns + "$sorts{$_} = $db_def{$_}[1] for keys %db_def;\n",
            TwoColumnsRead },
        { "both halves of a choice read in the loop", TwoColumns
                + "foreach (keys %db_def) { $defaults{$_} = defined $db_def{$_}[5] ? $db_def{$_}[5] : ''; }\n",
            TwoColumnsRead },
        { "the columns sorted by position",
            TwoColumns + "@columns = sort { $db_def{$a}[0] <=> $db_def{$b}[0] } keys %db_def;\n", TwoColumnsRead },
        { "map and grep over keys",
            TwoColumns + "%lengths = map { ($_, $db_def{$_}[3]) } keys %db_def;\n"
                         "@required = grep { $db_def{$_}[4] } keys %db_def;\n",
            TwoColumnsRead },
        { "a column read by its name", TwoColumns + "$title_length = $db_def{Title}[3] + 0;\n", TwoColumnsRead },
        { "an entry read a level deep before %db_def is set", "$old = $db_def{Gone}[0];\n" + TwoColumns,
            TwoColumnsRead },
        { "an entry read, and none added", TwoColumns + "$gone = defined $db_def{Gone};\n", TwoColumnsRead },
        { "the delimiter and the index variables read",
            "$db_url = 1;\n" + TwoColumns + "$delimiter = $db_delim;\n$link = $db_url + 1;\n", TwoColumnsRead },
        { "%{db_def}, ${db_delim} and *db_delim", "%{db_def} = (ID => [0, 'numer', 5, 8, 1, '', '']);\n"
                                                  "${ db_delim } = ',';\n*db_delim = \\'|';\n",
            "ID|0|numer|8|1||\n" },
        { "%main::db_def", "%main::db_def = (ID => [0, 'numer', 5, 8, 1, '', '']);\n", "ID|0|numer|8|1||\n" },
        { "POD at the start of the file",
            "=head1 The directory's columns\n\n%db_def = (X => 1);\n\n=cut\n" + TwoColumns, TwoColumnsRead },
        { "POD between statements", TwoColumns + "\n=pod\n\nIt's %db_def = ();\n\n=cut not yet\n$db_delim = '|';\n",
            TwoColumnsRead },
        { "POD after a block, to the end", TwoColumns + "if (1) { $y = 1 }\n=begin comment\n\n'\n", TwoColumnsRead },
        { "a line of =cut and a letter goes on with POD",
            TwoColumns + "=pod\n=cutting\n%db_def = ();\n=cut\n1;\n", TwoColumnsRead },
        { "a UTF-8 byte-order mark", "\xEF\xBB\xBF" + TwoColumns, TwoColumnsRead },
        { "lines ended by CR LF", "%db_def = (\r\n    ID => [0, 'numer', 5, 8, 1, '', ''],\r\n"
                                  "    Title => [1, 'alpha', 40, 75, 1, '', ''],\r\n);\r\n1;\r\n",
            TwoColumnsRead },
    };
    for (TReadCase& row : cases)
        row.Text += "1;\n";
    return cases;
}();

TEST(LinksDef, PassesOverWhatOnlyReadsItsSettings)
{
    for (const TReadCase& row : SettingsRead) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(row.Text), ReadWithoutComplaint);
        if (ReadFailure(row.Text) == ReadWithoutComplaint) {
            EXPECT_EQ(ColumnsOf(ReadDef(row.Text)), row.Columns);
        }
    }
}

TEST(LinksDef, NamesTheLineOfAColumnAfterPod)
{
    TLinksDef definition = ReadDef("=head1 Columns\n\nIt's these.\n\n=cut\n" + TwoColumns);
    EXPECT_EQ(definition.Find("Title")->Line, 8u);
}

// What may change %db_def, $db_delim, $db_key or an index variable, what
// makes Perl add a column, and settings that name no column of their own.
const std::vector<TRefusal> SettingRefusals = EndedAsLinksDef({
    { "a column deleted", TwoColumns + "delete $db_def{Title};\n",
        "links.def:5: code uses $db_def here, which this reader does not run: set it only as %db_def = (...);" },
    { "a field pushed", TwoColumns + "push @{$db_def{Title}}, 'x';\n",
        "links.def:5: code uses $db_def here, which this reader does not run: set it only as %db_def = (...);" },
    { "a field changed in place", TwoColumns + "$db_def{Title}->[3]++;\n",
        "links.def:5: code uses $db_def here, which this reader does not run: set it only as %db_def = (...);" },
    { "a reference taken", TwoColumns + "$columns = \\%db_def;\n",
        "links.def:5: code uses %db_def here, which this reader does not run: set it only as %db_def = (...);" },
    // Perl gives the function the entry itself, which it empties.
    { "an entry given to a call", TwoColumns + "sub blank { $_[0] = '' }\nblank($db_def{Title});\n",
        "links.def:6: code uses $db_def here, which this reader does not run: set it only as %db_def = (...);" },
    { "a list of entries assigned to", TwoColumns + "($db_def{ID}[3], $x) = (9, 1);\n",
        "links.def:5: code uses $db_def here, which this reader does not run: set it only as %db_def = (...);" },
    { "an alias", TwoColumns + "*db_def = \\%columns;\n",
        "links.def:5: code uses *db_def here, which this reader does not run: set it only as %db_def = (...);" },
    { "code in a text", TwoColumns + "eval '$db_def{ID}[3] = 9';\n",
        "links.def:5: the quoted text here names db_def: code in a text (eval, a symbolic reference) may change "
        "it, and this reader does not run it" },
    { "the symbol table", TwoColumns + "${ $::{db_delim} } = ',';\n",
        "links.def:5: code reaches the symbol table here ($::), which this reader does not run" },
    { "an entry read by a name it lacks", TwoColumns + "$x = $db_def{Gone}[0];\n",
        "links.def:5: code reads the column Gone here, which %db_def does not have: Perl adds it, a column of no "
        "fields" },
    { "an entry read by other keys", TwoColumns + "for (qw(Gone)) { $x = $db_def{$_}[0]; }\n",
        "links.def:5: code reads $db_def here a level deep by a key that may name no column, and Perl then adds "
        "that column: read it so only in a loop over keys %db_def" },
    { "a loop over other keys inside one over keys",
        TwoColumns + "foreach (keys %db_def) { foreach (qw(Gone)) { $x = $db_def{$_}[0]; } }\n",
        "links.def:5: code reads $db_def here a level deep by a key that may name no column, and Perl then adds "
        "that column: read it so only in a loop over keys %db_def" },
    { "a setting read in an entry's key", TwoColumns + "$x = $db_def{$db_key}[0];\n",
        "links.def:5: code uses $db_key here, which this reader does not run: set it only as $db_key = 'ID';" },
    { "keys and one more", TwoColumns + "@c = sort { $db_def{$a}[0] <=> $db_def{$b}[0] } keys %db_def, 'Gone';\n",
        "links.def:5: code reads $db_def here a level deep by a key that may name no column, and Perl then adds "
        "that column: read it so only in a loop over keys %db_def" },
    { "the loop's key changed before the read",
        TwoColumns + "foreach (keys %db_def) {\n    s/e/E/;\n    $x = $db_def{$_}[0];\n}\n",
        "links.def:7: code reads $db_def here a level deep by a key that may name no column, and Perl then adds "
        "that column: read it so only in a loop over keys %db_def" },
    { "${db_delim} another delimiter", TwoColumns + "${db_delim} = ',';\n",
        "links.def:5: the records' delimiter $db_delim is ',', and records are written with '|' only" },
    { "*db_delim another delimiter", TwoColumns + "*db_delim = \\',';\n",
        "links.def:5: the records' delimiter $db_delim is ',', and records are written with '|' only" },
    { "the delimiter added to", TwoColumns + "$db_delim .= '|';\n",
        "links.def:5: code uses $db_delim here, which this reader does not run: set it only as $db_delim = '|';" },
    { "the delimiter set under a condition", TwoColumns + "if ($x) { $db_delim = ','; }\n",
        "links.def:5: code uses $db_delim here, which this reader does not run: set it only as $db_delim = '|';" },
    { "an index variable set under a condition", TwoColumns + "if ($x) { $db_url = 1 }\n",
        "links.def:5: code uses $db_url here, which this reader does not run: set it only as $db_url = 2;" },
    { "an index variable set by code", TwoColumns + "$db_url = $db_title + 1;\n",
        "links.def:5: $db_url is set to '$db_title + 1;', which is code or no number" },
    { "an index beyond the columns", TwoColumns + "$db_url = 2;\n",
        "links.def:5: $db_url is 2, which is no column's position: the columns run from 0 to 1" },
    { "an index below them", TwoColumns + "$db_title = -1;\n",
        "links.def:5: $db_title is -1, which is no column's position: the columns run from 0 to 1" },
    { "an index of a fraction", TwoColumns + "$db_title = 0.5;\n",
        "links.def:5: $db_title is 0.5, which is no column's position: the columns run from 0 to 1" },
    { "two index variables on one column", TwoColumns + "$db_url = 1; $db_title = 1;\n",
        "links.def:5: $db_title and $db_url both name column 1 (Title), $db_url at line 5" },
    { "a key that names no column", TwoColumns + "$db_key = 'Key';\n",
        "links.def:5: $db_key is 'Key', which names no column of %db_def" },
    { "a key on an index variable's column", TwoColumns + "$db_key = 'Title';\n$db_title = 1;\n",
        "links.def:6: $db_key and $db_title both name column 1 (Title), $db_title at line 6" },
    { "a UTF-16 byte-order mark", "\xFF\xFE" + TwoColumns,
        "links.def:1: the file starts with the byte-order mark of UTF-16 or UTF-32: Perl reads it as text of "
        "that encoding, where the directory's values are bytes: save it as UTF-8 or in the directory's code "
        "page",
        TPerl::Refuses },
    // Perl reads POD only where a statement may start.
    { "POD inside the list", "%db_def = (\n=pod\n\n=cut\n    ID => [0, 'numer', 5, 8, 1, '', ''],\n);\n",
        "links.def:2: cannot read this column: expected a column's name, found '=pod'", TPerl::Refuses },
});

TEST(LinksDef, RefusesWhatMayChangeItsSettingsNamingTheLine)
{
    for (const TRefusal& row : SettingRefusals) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(row.Text), row.Message);
    }
}

// The stock file, its index variable of the address moved to a column of
// another name: "Site URL" at 7, while the column named URL stays at 2.
std::string DisagreeingFile()
{
    std::string text = ReadWholeFile(FixturePath(StockFile));
    for (auto [from, to] : { std::pair<std::string, std::string> { "\tImage\t\t=> [7,", "\t'Site URL'\t=> [7," },
             { "$db_url = 2;", "$db_url = 7;" } }) {
        size_t at = text.find(from);
        if (at == std::string::npos)
            throw std::logic_error("the stock file holds no " + from);
        text.replace(at, from.size(), to);
    }
    return text;
}

// Which column takes each of the import's values, by position; -1 for none.
std::vector<int> ColumnsTaking(const TSiteRecordLayout& layout)
{
    std::vector<int> positions;
    TRecordLayout written = layout.RecordLayout();
    for (TRecordValue value : { TRecordValue::Id, TRecordValue::Title, TRecordValue::Url, TRecordValue::Date,
             TRecordValue::Category, TRecordValue::Description, TRecordValue::ContactName,
             TRecordValue::ContactEmail }) {
        std::optional<size_t> column = written.ColumnOf(value);
        positions.push_back(column ? static_cast<int>(*column) : -1);
    }
    return positions;
}

TEST(SiteRecordLayout, TakesEachValueWhereTheDirectorysScriptsReadIt)
{
    struct TCase {
        const char* Name;
        std::function<std::string()> File;
        std::vector<TColumnMapping> Mappings;
        // ID, Title, URL, Date, Category, Description, Contact Name, Contact Email
        std::vector<int> Columns;
        std::vector<std::string> Disagreements;
    };
    const TCase cases[] = {
        { "the stock file", [] { return ReadWholeFile(FixturePath(StockFile)); }, {},
            { 0, 1, 2, 3, 4, 6, 8, 9 }, {} },
        { "a keeper's file: the title in 'Site Name' by $db_title",
            [] { return ReadWholeFile(FixturePath(EditedFile)); }, {}, { 0, 1, 3, 4, 5, 7, 9, 10 }, {} },
        { "the index wins over the name", DisagreeingFile, {}, { 0, 1, 7, 3, 4, 6, 8, 9 },
            { "warning: links.def:51: $db_url names column 7 (\"Site URL\"), not the column named URL (2): the "
              "address goes to column 7, as the directory's scripts take it" } },
        { "a mapping wins over the index, alone", [] { return ReadWholeFile(FixturePath(EditedFile)); },
            { { "Keywords", "Title" } }, { 0, 6, 3, 4, 5, 7, 9, 10 }, {} },
        { "a mapping wins over the index that disagrees", DisagreeingFile, { { "URL", "URL" } },
            { 0, 1, 2, 3, 4, 6, 8, 9 }, {} },
        { "names where links.def sets no index", [] { return std::string(StandardDef); }, {},
            { 0, 1, 2, 3, 4, 5, 6, 7 }, {} },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TLinksDef definition = ReadDef(row.File());
        TSiteRecordLayout layout(definition, row.Mappings);
        EXPECT_EQ(ColumnsTaking(layout), row.Columns);
        EXPECT_EQ(layout.Disagreements(), row.Disagreements);
        EXPECT_EQ(layout.RecordColumns().Url, static_cast<size_t>(row.Columns[2]));
        EXPECT_EQ(layout.RecordColumns().Id, static_cast<size_t>(row.Columns[0]));
    }
}

// The column named URL, which the address no longer goes to, takes its
// default as the directory's add form fills it.
TEST(SiteRecordLayout, TheColumnOfTheNameTheIndexDisagreesWithTakesItsDefault)
{
    TLinksDef definition = ReadDef(DisagreeingFile());
    TRecordLayout written = TSiteRecordLayout(definition, {}).RecordLayout();
    EXPECT_FALSE(written.Columns()[2].Value);
    EXPECT_EQ(written.Columns()[2].Text, "http://");
    EXPECT_EQ(written.Columns()[7].Value, TRecordValue::Url);
}

// -----------------------------------------------------------------------------
// Perl as the oracle.

// TLinksDef's reading in the lines of tests/LinksDefPerl.h.
std::vector<std::string> PerlLinesOf(const TLinksDef& definition)
{
    std::vector<std::string> lines;
    for (const TColumn& column : definition.Columns())
        lines.push_back("column " + HexOf(column.Name) + " " + std::to_string(column.Position) + " "
            + HexOf(column.Type) + " " + std::to_string(column.MaxLength) + " " + (column.NotNull ? "1" : "0") + " "
            + (column.DefaultIsToday ? "&get_date" : HexOf(column.Default)) + " " + HexOf(column.Pattern));
    const char* const names[] = { "db_url", "db_title", "db_category", "db_modified", "db_contact_name",
        "db_contact_email" };
    for (size_t i = 0; i < IndexVariables.size(); ++i) {
        std::optional<TIndexSetting> index = definition.Index(IndexVariables[i]);
        lines.push_back(std::string(names[i]) + " " + (index ? std::to_string(index->Position) : "-"));
    }
    lines.push_back("db_key " + (definition.Key() ? HexOf(definition.Key()->Name) : "-"));
    return lines;
}

struct TOracleCase {
    std::string Name;
    std::string Text;
    // Where this reader refuses the file: what Perl does with it.
    std::optional<TPerl> Refused = std::nullopt;
};

// Every fixture of these tests: the files, the texts of the tables.
std::vector<TOracleCase> OracleCases()
{
    std::vector<TOracleCase> cases = {
        { "the stock file", ReadWholeFile(FixturePath(StockFile)) },
        { "a keeper's file", ReadWholeFile(FixturePath(EditedFile)) },
        { "the stock file, its address by index at another column", DisagreeingFile() },
        { "the stock file saved with CR LF and a byte-order mark", [] {
             std::string text = "\xEF\xBB\xBF";
             for (char c : ReadWholeFile(FixturePath(StockFile)))
                 text += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return text;
         }() },
        { "LINKS 2.0's columns", StandardDef },
        { "eighteen columns", EighteenColumnsDef },
        { "out of order", OutOfOrderDef },
        { "comments", CommentedDef },
        { "two commas", TwoCommasDef() },
    };
    for (const TQuotedText& row : QuotedTexts())
        cases.push_back({ std::string("quoted text: ") + row.Name, QuotedTextDef(row) });
    for (const TNotNull& row : NotNulls)
        cases.push_back({ std::string("not null: ") + row.Written, NotNullDef(row) });
    for (const TPerlList& row : PerlLists)
        cases.push_back({ std::string("list: ") + row.Name, row.Text });
    for (const TReadCase& row : SettingsRead)
        cases.push_back({ std::string("read: ") + row.Name, row.Text });
    for (const std::vector<TRefusal>* table :
        { &EntryRefusals, &CodeRefusals, &Delimiters, &RecordRefusals, &SettingRefusals }) {
        for (const TRefusal& row : *table) {
            bool read = std::string(row.Message) == ReadWithoutComplaint;
            cases.push_back({ std::string("refusal: ") + row.Name, row.Text,
                read ? std::nullopt : std::optional<TPerl>(row.Perl) });
        }
    }
    return cases;
}

// Each file read by perl and by TLinksDef: where TLinksDef reads it, Perl
// gives every column alike, with each field, the index variables and the
// key, and the delimiter '|' or none; where it refuses it, Perl refuses it
// too, or takes it as the row says (code Perl runs, a record the directory
// cannot hold, a delimiter other than '|').
TEST(LinksDef, ReadsEveryFixtureAsPerlDoes)
{
    std::vector<TOracleCase> cases = OracleCases();
    TTemporaryDirectory folder;
    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); ++i) {
        paths.push_back(std::filesystem::absolute(folder.Path() / ("case-" + std::to_string(i) + ".def")).string());
        WriteWholeFile(paths.back(), cases[i].Text);
    }
    std::string whyNot;
    std::optional<std::vector<TPerlReading>> perl = ReadWithPerl(paths, whyNot);
    if (!perl)
        GTEST_SKIP() << whyNot;
    for (size_t i = 0; i < cases.size(); ++i) {
        const TOracleCase& row = cases[i];
        const TPerlReading& reading = (*perl)[i];
        SCOPED_TRACE(row.Name);
        if (row.Refused) {
            EXPECT_EQ(reading.Taken, *row.Refused == TPerl::Takes) << reading.Refusal;
            continue;
        }
        EXPECT_TRUE(reading.Taken) << reading.Refusal;
        std::vector<std::string> lines = reading.Lines;
        if (lines.empty())
            continue;
        EXPECT_TRUE(lines.back() == "db_delim 7c" || lines.back() == "db_delim -") << lines.back();
        lines.pop_back();
        EXPECT_EQ(lines, PerlLinesOf(ReadDef(row.Text)));
    }
}

// The blanks are space, tab, line feed, carriage return, form feed and vertical tab, here in both
// orders around a value. The blank inside the value stays.
TEST(ColumnRules, TrimsThePerlBlanksAtBothEnds)
{
    EXPECT_EQ(TrimmedAsTheDirectory(" \t\r\n\f\vhttp://a.example/ x\v\f\n\r\t "), "http://a.example/ x");
    EXPECT_EQ(TrimmedAsTheDirectory("a"), "a");
    // A value of nothing but blanks becomes empty, which is how such a value comes to count as
    // left blank in the rules further down.
    EXPECT_EQ(TrimmedAsTheDirectory(" \t "), "");
    EXPECT_EQ(TrimmedAsTheDirectory(""), "");
    // A no-break space is no Perl blank on bytes.
    EXPECT_EQ(TrimmedAsTheDirectory("\xA0x\xA0"), "\xA0x\xA0");
}

// The rules are tried in order and the first that fails gives the answer: blank, then length, then
// the form of the value. A case that breaks two rules shows which comes first.
TEST(ColumnRules, RefuseWhatTheDirectoryRefuses)
{
    TLinksDef definition = ReadDef(StandardDef);
    TColumnRules rules(definition);
    // A Korean syllable is 3 bytes in UTF-8.
    std::string syllables25;
    // 25 syllables of 3 bytes make 75 bytes, just what Title allows. One more makes 78 and is too
    // long, though it is only 26 characters, so the length is counted in bytes.
    for (int i = 0; i < 25; ++i)
        syllables25 += "\xED\x95\x9C";
    struct TCase {
        const char* Name;
        const char* Column;
        std::string Value;
        const char* Refusal; // "" when taken
    };
    const TCase cases[] = {
        { "blank in a not-null column", "Title", "", "Can not be left blank" },
        { "only blanks in a not-null column", "Title", " \t ", "Can not be left blank" },
        { "blank where null is allowed", "Description", "", "" },
        { "blank not-null beats its pattern", "Contact Email", "", "Can not be left blank" },
        { "title at 75 bytes", "Title", std::string(75, 't'), "" },
        { "title at 76 bytes", "Title", std::string(76, 't'), "Too long" },
        { "25 syllables, 75 bytes", "Title", syllables25, "" },
        { "26 syllables, 78 bytes", "Title", syllables25 + "\xED\x95\x9C", "Too long" },
        { "length before pattern", "Hits", "12345678901", "Too long" },
        { "http at the start", "URL", "http://x", "" },
        { "news at the start", "URL", "news:x", "" },
        { "mailto", "URL", "mailto:a@b.example", "" },
        { "ftp", "URL", "ftp://x", "" },
        { "http elsewhere", "URL", "xhttp://x", "Invalid format" },
        { "news anywhere, as ^ binds to http only", "URL", "see news", "" },
        { "ftp anywhere", "URL", "a ftp b", "" },
        { "none of them", "URL", "gopher://x", "Invalid format" },
        { "an e-mail address", "Contact Email", "a@b.example", "" },
        { "no dot after the at", "Contact Email", "a@b", "Invalid format" },
        { "no at", "Contact Email", "a.b.example", "Invalid format" },
        { "digits anywhere", "Hits", "x12y", "" },
        { "no digit", "Hits", "x", "Invalid format" },
        { "a rating", "Rating", "4.5", "" },
        { "a rating with more", "Rating", "4.5x", "Invalid format" },
        { "votes", "Votes", "12", "" },
        { "votes with a blank inside", "Votes", "1 2", "Invalid format" },
        { "yes", "ReceiveMail", "Yes", "" },
        { "no", "ReceiveMail", "No", "" },
        { "maybe", "ReceiveMail", "Maybe", "Invalid format" },
        { "nope holds no", "ReceiveMail", "Nope", "" },
        { "letter case counts", "ReceiveMail", "yes", "Invalid format" },
        { "a real date", "Date", "28-Feb-2026", "" },
        { "the 31st of February", "Date", "31-Feb-2026", "Invalid date" },
        { "a date in another form", "Date", "2026-02-28", "Invalid date" },
        { "a blank date", "Date", "", "Can not be left blank" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const TColumn* column = definition.Find(row.Column);
        // Also guards against a slip in the table: a column name that the standard file doesn't
        // have ends the test here, before the pointer is used.
        ASSERT_NE(column, nullptr);
        // Refusal gives no value when the rules take a text, and value_or makes that "", so one
        // comparison serves both outcomes. The tests below that compare with std::nullopt are
        // stricter, as they would tell an empty refusal from none.
        EXPECT_EQ(rules.Refusal(*column, row.Value).value_or(""), row.Refusal);
    }
}

// A maximum length of 0 is a real limit and does not mean "no limit". The empty value fits because
// the column may be null; a single byte is already too long.
TEST(ColumnRules, AMaximumOfNothingTakesOnlyBlanks)
{
    TLinksDef definition = ReadDef(ColumnsDef("Hidden => [0, 'alpha', 0, 0, 0, '', '']\n"));
    TColumnRules rules(definition);
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], ""), std::nullopt);
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], "x").value_or(""), "Too long");
}

// The pattern asks for at least one digit, so an empty value would fail it if it were tried. A
// column that may be null takes a blank before the pattern has its turn, and two spaces count as
// blank just like an empty value.
TEST(ColumnRules, TriesNoPatternOnABlankValueThatMayBeNull)
{
    TLinksDef definition = ReadDef(ColumnsDef("Phone => [0, 'alpha', 20, 20, 0, '', '^\\d+$']\n"));
    TColumnRules rules(definition);
    const TColumn& phone = definition.Columns()[0];
    EXPECT_EQ(rules.Refusal(phone, ""), std::nullopt);
    EXPECT_EQ(rules.Refusal(phone, "  "), std::nullopt);
    EXPECT_EQ(rules.Refusal(phone, "0123"), std::nullopt);
    EXPECT_EQ(rules.Refusal(phone, "01-23").value_or(""), "Invalid format");
}

TEST(ColumnRules, MatchesBytesNotCharacters)
{
    // One dot for each byte: the syllable of 3 bytes fills three.
    TLinksDef definition = ReadDef(ColumnsDef("Word => [0, 'alpha', 20, 20, 0, '', '^...$']\n"));
    TColumnRules rules(definition);
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], "\xED\x95\x9C"), std::nullopt);
    // Two syllables are 6 bytes, too many for the three dots between ^ and $. Counted as
    // characters they would be two, and the single syllable above would be one and fail.
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], "\xED\x95\x9C\xED\x95\x9C").value_or(""), "Invalid format");
}

TEST(ColumnRules, TriesAPatternAsItsQuotesMakeItAndPerlsEngineReadsIt)
{
    // Perl's quotes make the text first, then the directory's /$pattern/
    // reads that text; each row checked so with perl.
    struct TCase {
        // The pattern with its quotes, as it stands in links.def. The kind of quotes is what the
        // rows compare, since it decides which backslashes are still there when the pattern is
        // compiled.
        const char* Written;
        const char* Value;
        bool Taken;
    };
    // Traced for the first row: the double quotes turn "^\\d+\$" into ^\d+$, which takes 123 and
    // refuses 12a. With a single backslash "^\d+" becomes ^d+, which takes ddd and not 123.
    const TCase cases[] = {
        { R"("^\\d+\$")", "123", true },
        { R"("^\\d+\$")", "12a", false },
        // "\d" is "d" in double quotes.
        { R"("^\d+")", "123", false },
        { R"("^\d+")", "ddd", true },
        // In single quotes \Q and \E reach the engine, which takes them for
        // the letters Q and E.
        { R"('^\Qa.b\E$')", "Qa.bE", true },
        { R"('^\Qa.b\E$')", "QaxbE", true },
        { R"('^\Qa.b\E$')", "a.b", false },
        // In double quotes \Q quotes the dot.
        { R"("^\Qa.b\E\$")", "a.b", true },
        { R"("^\Qa.b\E\$")", "axb", false },
        { R"("^[\\w.]+\@\\w+\$")", "a.b@c", true },
        { R"("^[\\w.]+\@\\w+\$")", "a b@c", false },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(std::string(row.Written) + " on " + row.Value);
        // The column may be null and holds 10 bytes, and the values are shorter than that and not
        // blank. The pattern is then the one rule that can refuse them, so "Invalid format" is the
        // right expectation for each row not taken.
        TLinksDef definition = ReadDef(ColumnsDef(std::string("Field => [0, 'alpha', 10, 10, 0, '', ") + row.Written + "]\n"));
        TColumnRules rules(definition);
        EXPECT_EQ(rules.Refusal(definition.Columns()[0], row.Value).value_or(""), row.Taken ? "" : "Invalid format");
    }
}

TEST(ColumnRules, TellsOfAPatternThatGivesUpAsAProblemOfTheValue)
{
    TLinksDef definition
        = ReadDef(ColumnsDef("ID => [0, 'numer', 5, 8, 1, '', ''],\nTitle => [1, 'alpha', 40, 75, 1, '', '^(a+)+\\1?$'],\n"));
    TColumnRules rules(definition);
    const TColumn& title = *definition.Find("Title");
    std::string refusal = rules.Refusal(title, std::string(32, 'a') + "b").value_or("");
    EXPECT_TRUE(refusal.starts_with("the pattern '^(a+)+\\1?$' gave up on this value: ")) << refusal;
    EXPECT_TRUE(refusal.ends_with(" (links.def:2)")) << refusal;
    EXPECT_EQ(rules.Refusal(title, "aaa"), std::nullopt);
    EXPECT_EQ(rules.Refusal(title, "aab").value_or(""), "Invalid format");
}

// A bad pattern shows itself when the rules are built, before there is any value. The error names
// the file, the line and the column, which is what the owner of the links.def needs to find it.
TEST(ColumnRules, RefusesAPatternThatDoesNotCompileByItsColumn)
{
    TLinksDef definition
        = ReadDef(ColumnsDef("ID => [0, 'numer', 5, 8, 1, '', ''],\nCode => [1, 'alpha', 10, 10, 0, '', '^(ab']\n"));
    try {
        TColumnRules rules(definition);
        // Reached only if the constructor did not throw. Without it the test would pass silently
        // for a pattern that was accepted.
        ADD_FAILURE() << "the pattern ^(ab compiled";
    } catch (const ESiteError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("links.def:2: the pattern of the column Code, '^(ab', does "
                                                          "not compile: "))
            << error.what();
    }
}

}
