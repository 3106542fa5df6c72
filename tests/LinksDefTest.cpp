// A directory's links.def: its columns as written, in any order and with
// any names, the lines it cannot read, and the rules its columns set for a
// value.

#include "directory/ColumnRules.h"
#include "directory/LinksDef.h"
#include "directory/PerlPattern.h"
#include "directory/SiteError.h"
#include "testing/MemoryStream.h"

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
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TLinksDef definition = ReadDef(std::string("Field => [0, 'alpha', 10, 10, 0, ") + row.Written + ", "
            + row.Written + "]\n");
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
        TLinksDef definition = ReadDef(std::string("Field => [0, 'alpha', 10, 10, ") + row.Written + ", '', '']\n");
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
        { "an unended quote", "    Title => [1, 'alpha', 40, 75, 1, 'abc, ''],",
            "links.def:3: cannot read this column: expected a comma before its pattern" },
        { "an unended last quote", "    Title => [1, 'alpha', 40, 75, 1, '', 'abc],",
            "links.def:3: cannot read this column: its pattern is a quoted text that does not end on this line" },
        { "code other than the date", "    Title => [1, 'alpha', 40, 75, 1, \\&get_time, ''],",
            "links.def:3: cannot read this column: its default \\&get_time is code other than \\&get_date, today's "
            "date" },
        { "no closing bracket", "    Title => [1, 'alpha', 40, 75, 1, '', ''",
            "links.def:3: cannot read this column: expected ] after its pattern, as a column has 7 fields" },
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

TEST(LinksDef, RefusesPositionsAndNamesThatDoNotMakeOneRecord)
{
    struct TCase {
        const char* Name;
        const char* Text;
        const char* Message;
    };
    const TCase cases[] = {
        { "a gap", "A => [0, 'alpha', 1, 1, 0, '', '']\nC => [2, 'alpha', 1, 1, 0, '', '']\n",
            "links.def: no column has position 1, though C has 2" },
        { "no position 0", "A => [1, 'alpha', 1, 1, 0, '', '']\n", "links.def: no column has position 0, though A has 1" },
        { "a position twice",
            "A => [0, 'alpha', 1, 1, 0, '', '']\nB => [1, 'alpha', 1, 1, 0, '', '']\nC => [1, 'alpha', 1, 1, 0, '', '']\n",
            "links.def:3: the columns B and C both have position 1" },
        { "a name twice", "A => [0, 'alpha', 1, 1, 0, '', '']\n'A' => [1, 'alpha', 1, 1, 0, '', '']\n",
            "links.def:2: the column A is defined twice, first at line 1" },
        { "no column", "%db_def = (\n);\n1;\n",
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
    TLinksDef definition = ReadDef("Hidden => [0, 'alpha', 0, 0, 0, '', '']\n");
    TColumnRules rules(definition);
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], ""), std::nullopt);
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], "x").value_or(""), "Too long");
}

TEST(ColumnRules, TriesNoPatternOnABlankValueThatMayBeNull)
{
    TLinksDef definition = ReadDef("Phone => [0, 'alpha', 20, 20, 0, '', '^\\d+$']\n");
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
    TLinksDef definition = ReadDef("Word => [0, 'alpha', 20, 20, 0, '', '^...$']\n");
    TColumnRules rules(definition);
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], "\xED\x95\x9C"), std::nullopt);
    EXPECT_EQ(rules.Refusal(definition.Columns()[0], "\xED\x95\x9C\xED\x95\x9C").value_or(""), "Invalid format");
}

TEST(ColumnRules, RefusesAPatternThatDoesNotCompileByItsColumn)
{
    TLinksDef definition = ReadDef("ID => [0, 'numer', 5, 8, 1, '', '']\nCode => [1, 'alpha', 10, 10, 0, '', '^(ab']\n");
    try {
        TColumnRules rules(definition);
        ADD_FAILURE() << "the pattern ^(ab compiled";
    } catch (const ESiteError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("links.def:2: the pattern of the column Code, '^(ab', does "
                                                          "not compile: "))
            << error.what();
    }
}

// What both builds' matchers must read as Perl does.
TEST(PerlPattern, MatchesAsPerlOnWhatDirectoriesWrite)
{
    struct TCase {
        const char* Pattern;
        const char* Value;
        bool Matches;
    };
    const TCase cases[] = {
        { "^\\d+$", "123", true },
        { "^\\d+$", "12a", false },
        { "\\d", "a1", true },
        { "^http|news", "a news", true },
        { "^(http|news)", "a news", false },
        { "\\bcat\\b", "a cat sat", true },
        { "\\bcat\\b", "concat", false },
        { "^(ab){2}$", "abab", true },
        { "^(ab){2}$", "ababab", false },
        { "^a.*?b$", "axxb", true },
        { "^[^@\\s]+@[^@\\s]+$", "a@b", true },
        { "^[^@\\s]+@[^@\\s]+$", "a b@c", false },
        { "^(a)\\1$", "aa", true },
        { "^\\w+$", "under_score9", true },
        { "^\\w+$", "\xED\x95\x9C", false }, // bytes beyond ASCII are no word letters
        { "^[[:alpha:]]+$", "Abc", true },
        { "^\\x41\\.$", "A.", true },
        { "^No|Yes$", "Nope", true },
        { "^(No|Yes)$", "Nope", false },
        { "", "anything", true },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(std::string(row.Pattern) + " on " + row.Value);
        EXPECT_EQ(TPerlPattern(row.Pattern).Matches(row.Value), row.Matches);
    }
}

TEST(PerlPattern, RefusesWhatDoesNotCompile)
{
    for (const char* pattern : { "^(ab", "[a", "a{2,1}", "*a" }) {
        SCOPED_TRACE(pattern);
        EXPECT_THROW(TPerlPattern { pattern }, std::invalid_argument);
    }
}

}
