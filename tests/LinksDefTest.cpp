// A directory's links.def: its columns as written, in any order and with
// any names, the lines it cannot read, and the rules its columns set for a
// value.

#include "directory/ColumnRules.h"
#include "directory/LinksDef.h"
#include "directory/SiteError.h"
#include "testkit/MemoryStream.h"

#include <gtest/gtest.h>

namespace {

// The columns of a directory as it comes, with the settings around them.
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

TLinksDef ReadDef(std::string text, size_t pieceSize = SIZE_MAX)
{
    TMemorySource source(std::move(text), pieceSize);
    return TLinksDef::Read(source, "links.def");
}

// Entries in %db_def, the first on line 1, as Perl takes only these for
// columns.
std::string ColumnsDef(const std::string& entries)
{
    return "%db_def = (" + entries + ");\n";
}

std::vector<std::string> NamesOf(const TLinksDef& definition)
{
    std::vector<std::string> names;
    for (const TColumn& column : definition.Columns())
        names.push_back(column.Name);
    return names;
}

std::string ReadFailure(std::string text)
{
    try {
        ReadDef(std::move(text));
    } catch (const ESiteError& error) {
        return error.what();
    }
    return "(read without complaint)";
}

// Each column as "name|position|type|maximum length|not-null|default|pattern",
// one a line, bytes outside printable ASCII as <hh>; a default of today's
// date as <today>.
std::string ColumnsOf(const TLinksDef& definition)
{
    auto shown = [](const std::string& text) {
        std::string result;
        for (unsigned char c : text) {
            if (c >= 0x20 && c <= 0x7E) {
                result += static_cast<char>(c);
                continue;
            }
            const char* digits = "0123456789abcdef";
            result += std::string("<") + digits[c >> 4] + digits[c & 15] + ">";
        }
        return result;
    };
    std::string lines;
    for (const TColumn& column : definition.Columns())
        lines += shown(column.Name) + "|" + std::to_string(column.Position) + "|" + shown(column.Type) + "|"
            + std::to_string(column.MaxLength) + "|" + (column.NotNull ? "1" : "0") + "|"
            + (column.DefaultIsToday ? "<today>" : shown(column.Default)) + "|" + shown(column.Pattern) + "\n";
    return lines;
}

TEST(LinksDef, ReadsEveryFieldOfTheStandardColumns)
{
    // Pieces of 7 bytes, so that lines cross the reads.
    TLinksDef definition = ReadDef(StandardDef, 7);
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
    ASSERT_EQ(definition.Columns().size(), 14u);
    for (int position = 0; position < 14; ++position) {
        const TExpected& row = expected[position];
        const TColumn& column = definition.Columns()[position];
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

TEST(LinksDef, ReadsEighteenColumnsWithTheAddedOnesInTheirPlaces)
{
    TLinksDef definition = ReadDef(R"(%db_def = (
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
)");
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

TEST(LinksDef, PutsColumnsListedOutOfOrderInPositionOrder)
{
    TLinksDef definition = ReadDef(R"(%db_def = (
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
)");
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

TEST(LinksDef, SkipsCommentsBlankLinesAndOtherSettings)
{
    TLinksDef definition = ReadDef("#!/usr/bin/perl\r\n"
                                   "\r\n"
                                   "# ID => [5, 'numer', 5, 8, 1, '', ''],   a column put away\r\n"
                                   "%db_def = (ID => [0, 'numer', 5, 8, 1, '', ''], # the key\r\n"
                                   "\tNote => [1, 'alpha', 40, 75, 0, '# no comment', '^#\\d+$'],\t# a hash in quotes\r\n"
                                   "    Code => [2, 'alpha', 10, 10, 0, undef, undef,],);\r\n"
                                   "%db_sort = (\r\n"
                                   "    Rank => [7, 'numer'],\r\n"
                                   ");\r\n"
                                   "@db_cols = ('ID', 'Note', 'Code');\r\n"
                                   "1;");
    EXPECT_EQ(NamesOf(definition), (std::vector<std::string> { "ID", "Note", "Code" }));
    EXPECT_EQ(definition.Find("Note")->Default, "# no comment");
    EXPECT_EQ(definition.Find("Note")->Pattern, "^#\\d+$");
    EXPECT_EQ(definition.Find("Code")->Default, "");
    EXPECT_EQ(definition.Find("Code")->Pattern, "");
}

TEST(LinksDef, ReadsQuotedTextsAsPerlDoes)
{
    struct TCase {
        const char* Name;
        const char* Written;
        const char* Text;
    };
    const TCase cases[] = {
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
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TLinksDef definition = ReadDef(ColumnsDef(std::string("Field => [0, 'alpha', 10, 10, 0, ") + row.Written + ", "
            + row.Written + "]\n"));
        EXPECT_EQ(definition.Columns()[0].Default, row.Text);
        EXPECT_EQ(definition.Columns()[0].Pattern, row.Text);
    }
}

TEST(LinksDef, NotNullIsPerlsTruth)
{
    struct TCase {
        const char* Written;
        bool NotNull;
    };
    const TCase cases[] = { { "1", true }, { "0", false }, { "'1'", true }, { "'0'", false }, { "''", false },
        { "2", true }, { "undef", false } };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Written);
        TLinksDef definition = ReadDef(ColumnsDef(std::string("Field => [0, 'alpha', 10, 10, ") + row.Written + ", '', '']\n"));
        EXPECT_EQ(definition.Columns()[0].NotNull, row.NotNull);
    }
}

TEST(LinksDef, RefusesAnEntryItCannotReadWithItsLine)
{
    const std::string before = "%db_def = (\n    ID => [0, 'numer', 5, 8, 1, '', ''],\n";
    struct TCase {
        const char* Name;
        const char* Line;
        const char* Message;
    };
    const TCase cases[] = {
        { "six fields", "    Title => [1, 'alpha', 40, 75, 1, ''],",
            "links.def:3: cannot read this column: it has 6 fields, not 7" },
        { "six fields and a comma", "    Title => [1, 'alpha', 40, 75, 1, '',],",
            "links.def:3: cannot read this column: it has 6 fields, not 7" },
        { "eight fields", "    Title => [1, 'alpha', 40, 75, 1, '', '', 9],",
            "links.def:3: cannot read this column: expected ] after its pattern, as a column has 7 fields" },
        { "a length that is no number", "    Title => [1, 'alpha', 40, 'long', 1, '', ''],",
            "links.def:3: cannot read this column: its maximum length 'long' is no whole number" },
        { "a negative position", "    Title => [-1, 'alpha', 40, 75, 1, '', ''],",
            "links.def:3: cannot read this column: its position '-1' is no whole number" },
        // Perl's quoted texts run over lines: these run to the end of the file.
        { "an unended quote", "    Title => [1, 'alpha', 40, 75, 1, 'abc, ''],",
            "links.def:3: the quoted text that starts here does not end" },
        { "an unended last quote", "    Title => [1, 'alpha', 40, 75, 1, '', 'abc],",
            "links.def:3: the quoted text that starts here does not end" },
        { "code other than the date", "    Title => [1, 'alpha', 40, 75, 1, \\&get_time, ''],",
            "links.def:3: cannot read this column: its default \\&get_time is code other than \\&get_date, today's "
            "date" },
        { "no closing bracket", "    Title => [1, 'alpha', 40, 75, 1, '', ''",
            "links.def:3: cannot read this column: expected ] after its pattern, as a column has 7 fields (at line 4)" },
        { "more after the entry", "    Title => [1, 'alpha', 40, 75, 1, '', ''] x",
            "links.def:3: cannot read this column: more follows its ]" },
        { "a missing comma", "    Title => [1 'alpha', 40, 75, 1, '', ''],",
            "links.def:3: cannot read this column: expected a comma before its type" },
        { "a field it cannot read", "    Title => [1, 'alpha', 40, 75, 1, '', /x/],",
            "links.def:3: cannot read this column: expected its pattern, found '/x/],'" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(before + row.Line + "\n);\n"), row.Message);
    }
}

TEST(LinksDef, ReadsTheDirectorysFileWhoseLineEndsInTwoCommas)
{
    // The directory's own links.def: Perl takes the second comma for nothing.
    std::string text = StandardDef;
    const std::string votes = "'^\\d+$'],\n";
    ASSERT_NE(text.find(votes), std::string::npos);
    text.replace(text.find(votes), votes.size(), "'^\\d+$'],,\n");
    TLinksDef definition = ReadDef(text);
    ASSERT_EQ(definition.Columns().size(), 14u);
    EXPECT_EQ(definition.Find("Votes")->Pattern, "^\\d+$");
    EXPECT_EQ(definition.Find("ReceiveMail")->Position, 13);
}

TEST(LinksDef, ReadsPerlListsAsPerlDoes)
{
    struct TCase {
        const char* Name;
        const char* Text;
        const char* Columns; // as perl printed them after `do "links.def"`
    };
    const TCase cases[] = {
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
        { "other statements passed over whole, nothing after __END__", R"($db_file_name = $db_links_name;  # set in links.cfg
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
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ColumnsOf(ReadDef(row.Text)), row.Columns);
    }
}

TEST(LinksDef, RefusesCodeAndWhatPerlWouldReadOtherwiseNamingTheLine)
{
    const std::string before = "%db_def = (\n    ID => [0, 'numer', 5, 8, 1, '', ''],\n";
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Message;
    };
    const TCase cases[] = {
        // Perl calls a function of that name if there is one.
        { "a bare name before a comma", before + "    Title, [1, 'alpha', 40, 75, 1, '', ''],\n);\n",
            "links.def:3: cannot read this column: its name Title is a bare word before a comma, which Perl may read "
            "as a call: write Title => or quote it" },
        { "a bare word for a value", before + "    Title => [1, alpha, 40, 75, 1, '', ''],\n);\n",
            "links.def:3: cannot read this column: its type is the bare word alpha, which Perl may read as a call: "
            "quote it" },
        // Perl: syntax error near "[,".
        { "a comma before the first field", before + "    Title => [, 1, 'alpha', 40, 75, 1, '', ''],\n);\n",
            "links.def:3: cannot read this column: expected its position, found ', 1, 'alpha', 40, 75'" },
        // Perl: Final $ should be \$ or $name.
        { "a $ ending double quotes", before + "    Votes => [1, 'numer', 10, 10, 1, 0, \"^\\d+$\"],\n);\n",
            "links.def:3: a $ ends this double-quoted text, which Perl refuses: write \\$ for a dollar sign, or use "
            "single quotes" },
        { "a variable in double quotes", before + "    Votes => [1, 'numer', 10, 10, 1, \"$x\", ''],\n);\n",
            "links.def:3: $x in double quotes is a variable, which is code: write \\$ for a dollar sign, or use single "
            "quotes" },
        // Perl makes "site.com" of it.
        { "an array in double quotes", before + "    Mail => [1, 'alpha', 40, 75, 1, \"site@example.com\", ''],\n);\n",
            "links.def:3: @example in double quotes is an array, which is code: write \\@ for an at sign, or use "
            "single quotes" },
        { "a named character", before + "    Mail => [1, 'alpha', 40, 75, 1, \"\\N{U+41}\", ''],\n);\n",
            "links.def:3: \\N in double quotes names a character, which makes a text of characters where the "
            "directory's are bytes: write the bytes as \\xHH" },
        { "a character beyond a byte", before + "    Mail => [1, 'alpha', 40, 75, 1, \"\\x{100}\", ''],\n);\n",
            "links.def:3: \\x stands for a character beyond one byte, which makes a text of characters where the "
            "directory's are bytes: write the bytes as \\xHH" },
        // Perl: syntax error near "\U\L".
        { "\\L right after \\U", before + "    Title => [1, 'alpha', 40, 75, 1, \"\\U\\Lx\", ''],\n);\n",
            "links.def:3: \\L closes the \\U before it with nothing between, which Perl refuses" },
        // Perl: Illegal octal digit '8'.
        { "an octal number with an 8", before + "    Title => [1, 'alpha', 40, 08, 1, '', ''],\n);\n",
            "links.def:3: cannot read this column: its maximum length 08 is no number Perl reads as written" },
        { "a call for a default", before + "    Title => [1, 'alpha', 40, 75, 1, &get_date, ''],\n);\n",
            "links.def:3: cannot read this column: its default &get_date is code, which this reader does not run" },
        { "code changing a column", before + ");\n$db_def{ID}[3] = 9;\n",
            "links.def:4: code uses $db_def here, which this reader does not run: set it only as %db_def = (...);" },
        { "a lexical %db_def", "my %db_def = (ID => [0, 'numer', 5, 8, 1, '', '']);\n",
            "links.def:1: code uses %db_def here, which this reader does not run: set it only as %db_def = (...);" },
        { "%db_def under a condition", before + ") if $x;\n",
            "links.def:3: more follows the setting of %db_def: 'if $x;', which is code" },
        { "%db_def twice", before + ");\n%db_def = (ID => [0, 'numer', 5, 8, 1, '', '']);\n",
            "links.def:4: %db_def is set again, first at line 1" },
        { "a here-document", "$intro = <<EOT;\n%db_def = (X => 1);\nEOT\n" + before + ");\n",
            "links.def:1: a here-document, which this reader does not read" },
        // Perl reads 01.5 as 01 . 5, "15".
        { "an octal number and a fraction", before + "    Title => [1, 'alpha', 40, 01.5, 1, '', ''],\n);\n",
            "links.def:3: cannot read this column: expected a comma before its not-null flag" },
        { "a block never closed", before + ");\nsub check {\n    return 1;\n",
            "links.def:4: the { here is never closed, which Perl refuses" },
        { "a bracket closing another", "@x = (1, 2];\n" + before + ");\n",
            "links.def:1: this ] closes nothing opened before it, which Perl refuses" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(row.Text), row.Message);
    }
}

TEST(LinksDef, TakesOnlyThePipeForTheRecordsDelimiter)
{
    const std::string columns = "%db_def = (ID => [0, 'numer', 5, 8, 1, '', '']);\n";
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Message;
    };
    const char* const read = "(read without complaint)";
    const TCase cases[] = {
        { "a pipe", "$db_delim = '|';\n" + columns, read },
        { "a pipe in double quotes", "$db_delim = \"|\";\n" + columns, read },
        { "an escaped pipe in double quotes is a pipe", "$db_delim = \"\\|\";\n" + columns, read },
        { "none, as in the tests' files", columns, read },
        { "the last setting counts, as in Perl", "$db_delim = '~';\n$db_delim = '|';\n" + columns, read },
        { "a tilde", "$db_key = 'ID';\n$db_delim = '~';\n" + columns,
            "links.def:2: the records' delimiter $db_delim is '~', and records are written with '|' only" },
        { "an escaped pipe in single quotes is two bytes", "$db_delim = '\\|';\n" + columns,
            "links.def:1: the records' delimiter $db_delim is '\\|', and records are written with '|' only" },
        { "after the columns", columns + "%db_sort = ();\n$db_delim = '::';\n",
            "links.def:3: the records' delimiter $db_delim is '::', and records are written with '|' only" },
        { "code", "$db_delim = $pipe;\n" + columns,
            "links.def:1: $db_delim is set to '$pipe;', which is code or no text" },
        // A message shows no control byte as it is, nor the CR of a line end.
        { "code on a line ended by CR LF", "$db_delim = $pipe;\r\n" + columns,
            "links.def:1: $db_delim is set to '$pipe;', which is code or no text" },
        { "an escape character", "$db_delim = \"\\e\";\n" + columns,
            "links.def:1: the records' delimiter $db_delim is '\\x1B', and records are written with '|' only" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(row.Text), row.Message);
    }
}

TEST(LinksDef, RefusesPositionsAndNamesThatDoNotMakeOneRecord)
{
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Message;
    };
    const TCase cases[] = {
        { "a gap", ColumnsDef("A => [0, 'alpha', 1, 1, 0, '', ''],\nC => [2, 'alpha', 1, 1, 0, '', '']\n"),
            "links.def: no column has position 1, though C has 2" },
        { "no position 0", ColumnsDef("A => [1, 'alpha', 1, 1, 0, '', '']\n"),
            "links.def: no column has position 0, though A has 1" },
        { "a position twice",
            ColumnsDef("A => [0, 'alpha', 1, 1, 0, '', ''],\nB => [1, 'alpha', 1, 1, 0, '', ''],\nC => [1, 'alpha', 1, 1, 0, "
                       "'', '']\n"),
            "links.def:3: the columns B and C both have position 1" },
        { "a name twice", ColumnsDef("A => [0, 'alpha', 1, 1, 0, '', ''],\n'A' => [1, 'alpha', 1, 1, 0, '', '']\n"),
            "links.def:2: the column A is defined twice, first at line 1" },
        { "no column", "%db_def = (\n);\n1;\n",
            "links.def: no column definitions, such as ID => [0, 'numer', 5, 8, 1, '', '']" },
        // Perl takes entries outside %db_def for no columns.
        { "entries outside %db_def", "A => [0, 'alpha', 1, 1, 0, '', ''];\n%db_sort = (B => [0, 'alpha']);\n",
            "links.def: no column definitions, such as ID => [0, 'numer', 5, 8, 1, '', '']" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ReadFailure(row.Text), row.Message);
    }
}

TEST(ColumnRules, TrimsThePerlBlanksAtBothEnds)
{
    EXPECT_EQ(TrimmedAsTheDirectory(" \t\r\n\f\vhttp://a.example/ x\v\f\n\r\t "), "http://a.example/ x");
    EXPECT_EQ(TrimmedAsTheDirectory("a"), "a");
    EXPECT_EQ(TrimmedAsTheDirectory(" \t "), "");
    EXPECT_EQ(TrimmedAsTheDirectory(""), "");
    // A no-break space is no Perl blank on bytes.
    EXPECT_EQ(TrimmedAsTheDirectory("\xA0x\xA0"), "\xA0x\xA0");
}

TEST(ColumnRules, RefuseWhatTheDirectoryRefuses)
{
    TLinksDef definition = ReadDef(StandardDef);
    TColumnRules rules(definition);
    // A Korean syllable is 3 bytes in UTF-8.
    std::string syllables25;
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
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(rules.Refusal(*column, row.Value).value_or(""), row.Refusal);
    }
}

TEST(ColumnRules, AMaximumOfNothingTakesOnlyBlanks)
{
    TLinksDef definition = ReadDef(ColumnsDef("Hidden => [0, 'alpha', 0, 0, 0, '', '']\n"));
    TColumnRules rules(definition);
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], ""), std::nullopt);
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], "x").value_or(""), "Too long");
}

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
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], "\xED\x95\x9C\xED\x95\x9C").value_or(""), "Invalid format");
}

TEST(ColumnRules, TriesAPatternAsItsQuotesMakeItAndPerlsEngineReadsIt)
{
    // Perl's quotes make the text first, then the directory's /$pattern/
    // reads that text; each row checked so with perl.
    struct TCase {
        const char* Written;
        const char* Value;
        bool Taken;
    };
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
        TLinksDef definition = ReadDef(ColumnsDef(std::string("Field => [0, 'alpha', 10, 10, 0, '', ") + row.Written + "]\n"));
        TColumnRules rules(definition);
        EXPECT_EQ(rules.Refusal(definition.Columns()[0], row.Value).value_or(""), row.Taken ? "" : "Invalid format");
    }
}

TEST(ColumnRules, TellsOfAPatternThatGivesUpAsAProblemOfTheValue)
{
    TLinksDef definition
        = ReadDef(ColumnsDef("ID => [0, 'numer', 5, 8, 1, '', ''],\nTitle => [1, 'alpha', 40, 75, 1, '', '^(a+)+$'],\n"));
    TColumnRules rules(definition);
    const TColumn& title = *definition.Find("Title");
    std::string refusal = rules.Refusal(title, std::string(32, 'a') + "b").value_or("");
    EXPECT_TRUE(refusal.starts_with("the pattern '^(a+)+$' gave up on this value: ")) << refusal;
    EXPECT_TRUE(refusal.ends_with(" (links.def:2)")) << refusal;
    EXPECT_EQ(rules.Refusal(title, "aaa"), std::nullopt);
    EXPECT_EQ(rules.Refusal(title, "aab").value_or(""), "Invalid format");
}

TEST(ColumnRules, RefusesAPatternThatDoesNotCompileByItsColumn)
{
    TLinksDef definition
        = ReadDef(ColumnsDef("ID => [0, 'numer', 5, 8, 1, '', ''],\nCode => [1, 'alpha', 10, 10, 0, '', '^(ab']\n"));
    try {
        TColumnRules rules(definition);
        ADD_FAILURE() << "the pattern ^(ab compiled";
    } catch (const ESiteError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("links.def:2: the pattern of the column Code, '^(ab', does "
                                                          "not compile: "))
            << error.what();
    }
}

}
