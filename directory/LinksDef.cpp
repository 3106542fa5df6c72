#include "directory/LinksDef.h"

#include "directory/LinksDefRefusal.h"
#include "directory/PerlCharacters.h"
#include "directory/PerlLexer.h"
#include "directory/PerlNumber.h"
#include "directory/PerlQuotedText.h"
#include "platform/Translation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

// The fields of a column.

// A field as Perl holds it: a text, a number, undef, or a reference to code
// (\&get_date).
struct TScalar {
    enum class TKind { Text, Number, Undefined, Code };
    TKind Kind = TKind::Undefined;
    std::string Text; // a text, a number as Perl prints it, a code's name
    TPerlNumber Number;
};

// The names messages give the fields, translated where they are used.
constexpr std::array<const char*, 7> FieldNames { N_("position"), N_("type"), N_("form width"), N_("maximum length"),
    N_("not-null flag"), N_("default"), N_("pattern") };

enum TField { Position, Type, Width, MaxLength, NotNull, Default, Pattern };

// As Perl takes a value for true or false: undef, "", "0" and the number 0
// are false.
bool IsTrue(const TScalar& value)
{
    switch (value.Kind) {
    case TScalar::TKind::Undefined:
        return false;
    case TScalar::TKind::Number:
        return value.Number.Value != 0;
    case TScalar::TKind::Text:
        return value.Text != "" && value.Text != "0";
    case TScalar::TKind::Code:
        return true;
    }
    return true;
}

// The statements of links.def.

// The scalars links.def sets that the import reads, with the statement that
// sets each, for messages: the delimiter, the key and the index variables.
struct TScalarName {
    std::string_view Name;
    std::string_view Setting;
};

constexpr std::array<TScalarName, 6> IndexNames { {
    { "$db_url", "$db_url = 2;" },
    { "$db_title", "$db_title = 1;" },
    { "$db_category", "$db_category = 4;" },
    { "$db_modified", "$db_modified = 3;" },
    { "$db_contact_name", "$db_contact_name = 6;" },
    { "$db_contact_email", "$db_contact_email = 7;" },
} };

constexpr TScalarName DelimiterName { "$db_delim", "$db_delim = '|';" };
constexpr TScalarName KeyName { "$db_key", "$db_key = 'ID';" };
constexpr std::string_view ColumnsSetting = "%db_def = (...);";

std::optional<size_t> IndexNamed(std::string_view name)
{
    for (size_t i = 0; i < IndexNames.size(); ++i) {
        if (IndexNames[i].Name == name)
            return i;
    }
    return std::nullopt;
}

// The statement that sets what a variable of that canonical name is part of;
// none for a variable the reader leaves alone.
std::optional<std::string_view> SettingOf(std::string_view name)
{
    if (name.size() < 2)
        return std::nullopt;
    std::string_view bare = name.substr(1);
    if (bare == "db_def")
        return ColumnsSetting;
    for (const TScalarName& scalar : IndexNames) {
        if (scalar.Name.substr(1) == bare)
            return scalar.Setting;
    }
    if (bare == DelimiterName.Name.substr(1))
        return DelimiterName.Setting;
    if (bare == KeyName.Name.substr(1))
        return KeyName.Setting;
    return std::nullopt;
}

// Whether `text` holds one of those names as a word of its own, as code in
// a text would name it: "$db_def{ID}[3] = 9" for eval, "db_delim" for a
// symbolic reference.
std::optional<std::string> NamedInText(std::string_view text)
{
    constexpr std::array<std::string_view, 9> Names { "db_def", "db_delim", "db_key", "db_url", "db_title",
        "db_category", "db_modified", "db_contact_name", "db_contact_email" };
    for (std::string_view name : Names) {
        for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
            bool startsWord = at == 0 || !IsPerlWordPart(text[at - 1]);
            bool endsWord = at + name.size() == text.size() || !IsPerlWordPart(text[at + name.size()]);
            if (startsWord && endsWord)
                return std::string(name);
        }
    }
    return std::nullopt;
}

// An index variable as links.def sets it, before the columns are known.
struct TIndexValue {
    std::optional<int64_t> Position; // none: a fraction, or beyond 64 bits
    std::string Text;                // as Perl prints it, for messages
    size_t Line = 0;
};

// What the statements of links.def set.
struct TSettings {
    std::vector<TColumn> Columns;
    std::array<std::optional<TIndexValue>, IndexNames.size()> Indexes;
    std::optional<TKeySetting> Key;
    // Entries code reads a level deep by their name once %db_def is set:
    // Perl adds an entry it lacks.
    std::vector<std::pair<std::string, size_t>> NamedReads;
};

// Reads links.def statement by statement: %db_def = (...) gives the
// columns, $db_delim = '...' the delimiter, $db_key and the index variables
// theirs; other statements are passed over whole, whatever they hold, as
// long as they only read those (TStatementScan).
class TDefinitionReader {
public:
    TDefinitionReader(TByteSource& source, std::string_view fileName)
        : Lexer_(source, fileName)
        , FileName_(fileName)
    {
    }

    TSettings Read()
    {
        while (Peek().Kind != TPerlTokenKind::End)
            ReadStatement();
        if (Delimiter_ && Delimiter_->Text != "|")
            RefuseLinksDefLine(FileName_, Delimiter_->Line,
                Substitute(_("the records' delimiter $db_delim is '%1', and records are written with '|' only"),
                    { Delimiter_->Text }));
        return std::move(Settings_);
    }

private:
    struct TDelimiter {
        std::string Text;
        size_t Line;
    };

    const TPerlToken& Peek(size_t ahead = 0)
    {
        while (Ahead_.size() <= ahead)
            Ahead_.push_back(Lexer_.Next());
        return Ahead_[ahead];
    }

    TPerlToken Take()
    {
        Peek();
        TPerlToken token = std::move(Ahead_.front());
        Ahead_.pop_front();
        return token;
    }

    bool Accept(std::string_view symbol)
    {
        if (!Peek().Is(symbol))
            return false;
        Take();
        return true;
    }

    [[noreturn]] void Fail(const TPerlToken& token, const std::string& what) const
    {
        RefuseLinksDefLine(FileName_, token.Line, what);
    }

    // "cannot read this column" at the line where the column starts, with
    // the line of the token when that is another.
    [[noreturn]] void FailColumn(size_t line, const std::string& what, const TPerlToken& token) const
    {
        if (token.Line != line && token.Line != 0)
            RefuseLinksDefLine(FileName_, line,
                // TRANSLATORS: %1 what is wrong in the column, %2 the line of links.def where it is.
                Substitute(_("cannot read this column: %1 (at line %2)"), { what, std::to_string(token.Line) }));
        // TRANSLATORS: %1 what is wrong in the column.
        RefuseLinksDefLine(FileName_, line, Substitute(_("cannot read this column: %1"), { what }));
    }

    void ReadStatement()
    {
        if (Accept(";"))
            return;
        std::string name = CanonicalName(Peek());
        bool assigns = !name.empty() && Peek(1).Is("=");
        if (!assigns) {
            SkipStatement();
            return;
        }
        std::optional<size_t> index = IndexNamed(name);
        if (name != "%db_def" && name != DelimiterName.Name && name != "*db_delim" && name != KeyName.Name && !index) {
            SkipStatement();
            return;
        }
        TPerlToken variable = Take();
        Take();
        if (name == "%db_def")
            ReadColumns(variable);
        else if (index)
            ReadIndex(variable, *index);
        else if (name == KeyName.Name)
            Settings_.Key = TKeySetting { ReadText(variable, Take()), variable.Line };
        else
            ReadDelimiter(variable, name == "*db_delim");
        EndStatement(variable);
    }

    void EndStatement(const TPerlToken& name)
    {
        if (Peek().Kind != TPerlTokenKind::End && !Accept(";"))
            Fail(Peek(),
                // TRANSLATORS: %1 a variable of links.def, as %db_def, %2 what follows it, quoted, or the end of
                // the file.
                Substitute(_("more follows the setting of %1: %2, which is code"), { name.Text, Describe(Peek()) }));
    }

    // Up to its ; or, for a block (sub, if, BEGIN ...), its closing brace.
    void SkipStatement()
    {
        bool block = Peek().Kind == TPerlTokenKind::Word || Peek().Is("{");
        TStatementScan scan;
        for (;;) {
            TPerlToken token = Take();
            if (token.Kind == TPerlTokenKind::End) {
                Scan(scan, token);
                break;
            }
            if (scan.Open.empty() && token.Is(";"))
                break;
            bool closesBlock = token.Is("}") && scan.Open.size() == 1;
            Scan(scan, std::move(token));
            if (closesBlock && block && !Peek().Is(";") && !ContinuesBlock(Peek()))
                break;
        }
        FinishStatement(scan);
    }

    static bool ContinuesBlock(const TPerlToken& next)
    {
        return next.IsWordAmong({ "elsif", "else", "continue" });
    }

    // -----------------------------------------------------------------------
    // What a passed-over statement does with %db_def, $db_delim, $db_key and
    // the index variables: it may read them, and nothing else. A read is a
    // use where Perl takes the value and nothing can change it: not before
    // an assignment, not a reference, not in a list a call or a loop gets
    // as itself, not in a list assigned to. A read of an entry of %db_def a
    // level deep ($db_def{$_}[1]) makes Perl add the entry where %db_def
    // lacks it, so its key must be one of %db_def's own: a name it has, or
    // the variable of a loop over keys %db_def (foreach, the $a and $b of
    // sort, the $_ of map and grep, a statement ending "for keys %db_def").

    // What few brackets hold beyond their kind, kept apart so that a bracket
    // open costs little however deep they nest.
    struct TDetail {
        // The first read inside, should the list be assigned to.
        std::optional<TPerlToken> Read;
        // A foreach's ( ): its variable, and the tokens directly inside.
        std::optional<std::string> HeaderOf;
        std::vector<TPerlToken> Listed;
        // A block that binds loop variables: a foreach's body, known at
        // once to walk keys %db_def or not, or a sort, map or grep block,
        // known at its close; the first read a level deep by one of them
        // waits for that.
        std::vector<std::string> Binds;
        bool Known = false;
        bool WalksKeys = false;
        bool Spoiled = false; // $_ changed inside: no key any longer
        std::optional<TPerlToken> Waiting;
    };

    static constexpr uint32_t NoDetail = UINT32_MAX;

    // A bracket open in the statement.
    struct TOpen {
        char Bracket = '(';
        // A list whose elements a call or a loop gets as themselves, able to
        // change them.
        bool Aliases = false;
        uint32_t Detail = NoDetail; // in Details, which the open ones' hold in order
        size_t Line = 0;
    };

    // A foreach's list just closed: its variable, and whether it walks
    // keys %db_def.
    struct TLoopBody {
        std::string Variable;
        bool WalksKeys = false;
    };

    struct TStatementScan {
        std::vector<TOpen> Open;
        std::vector<TDetail> Details;
        // The last four tokens, the newest last.
        std::deque<TPerlToken> Recent;
        // for or foreach just read, and its variable.
        std::optional<std::string> Header;
        std::optional<TLoopBody> Body;
        // For each loop variable, the open blocks that bind it, innermost
        // last, as indexes into Open.
        std::unordered_map<std::string, std::vector<size_t>> Binders;
        // A statement that ends in "for LIST": the tokens of the list.
        bool PostfixLoop = false;
        std::vector<TPerlToken> PostfixList;
        bool TopicChanged = false;
        // The first read a level deep by $_ bound by no block.
        std::optional<TPerlToken> Waiting;
        // Inside the subscripts of an entry: a use there is refused, which
        // also bounds how deep the scan goes.
        bool InEntry = false;
    };

    static TDetail* DetailOf(TStatementScan& scan, size_t open)
    {
        uint32_t detail = scan.Open[open].Detail;
        return detail == NoDetail ? nullptr : &scan.Details[detail];
    }

    static TDetail& DetailFor(TStatementScan& scan, size_t open)
    {
        if (scan.Open[open].Detail == NoDetail) {
            scan.Open[open].Detail = static_cast<uint32_t>(scan.Details.size());
            scan.Details.emplace_back();
        }
        return scan.Details[scan.Open[open].Detail];
    }

    const TPerlToken* Before(const TStatementScan& scan, size_t back) const
    {
        return scan.Recent.size() >= back ? &scan.Recent[scan.Recent.size() - back] : nullptr;
    }

    static bool AtStatementStart(const TStatementScan& scan)
    {
        if (scan.Recent.empty())
            return true;
        const TPerlToken& last = scan.Recent.back();
        return last.Is(";")
            || (last.Is("{") && (last.Brace == TPerlBrace::Block || last.Brace == TPerlBrace::TermBlock))
            || (last.Is("}") && last.Brace == TPerlBrace::Block);
    }

    static bool InAliasedList(const TStatementScan& scan)
    {
        return !scan.Open.empty() && scan.Open.back().Aliases;
    }

    // Whether the list walks keys %db_def: keys %db_def, sorted or
    // reversed.
    static bool WalksKeys(const std::vector<TPerlToken>& list)
    {
        size_t at = 0;
        while (at < list.size() && (list[at].IsWord("sort") || list[at].IsWord("reverse"))) {
            ++at;
            if (list[at - 1].IsWord("sort") && at < list.size() && list[at].Is("{"))
                ++at;
        }
        return list.size() == at + 2 && list[at].IsWord("keys") && CanonicalName(list[at + 1]) == "%db_def";
    }

    // The tokens ahead start an assignment to what stands before them, or
    // change it otherwise: = and its compound forms, ++ and --, =~.
    bool StartsChange(size_t ahead = 0)
    {
        const TPerlToken& next = Peek(ahead);
        if (next.Is("=") || next.Is("=~"))
            return true;
        if (next.IsWord("x"))
            return Peek(ahead + 1).Is("=");
        if (next.Kind != TPerlTokenKind::Symbol || next.Text.size() != 1)
            return false;
        char op = next.Text[0];
        const TPerlToken& second = Peek(ahead + 1);
        if (std::string_view("+-*/.%&|^").find(op) != std::string_view::npos && second.Is("="))
            return true;
        if (second.Is(next.Text) && (op == '+' || op == '-'))
            return true;
        return second.Is(next.Text) && std::string_view("*/&|<>").find(op) != std::string_view::npos
            && Peek(ahead + 2).Is("=");
    }

    // What stands before a use lets it be a read.
    bool ReadsAfter(const TStatementScan& scan) const
    {
        if (InAliasedList(scan))
            return false;
        const TPerlToken* last = Before(scan, 1);
        if (!last || last->Is(";") || last->Is("="))
            return true;
        if (last->Is("{"))
            return last->Brace != TPerlBrace::Deref;
        if (last->Is("}"))
            return last->Brace == TPerlBrace::Block;
        if (last->Is("(") || last->Is(",") || last->Is("=>") || last->Is("["))
            return !scan.Open.empty();
        if (last->Is("+") || last->Is("-")) {
            const TPerlToken* earlier = Before(scan, 2);
            return !earlier || !earlier->Is(last->Text);
        }
        return last->IsSymbolAmong({ "<", ">", "!", "?", ":", ".", "*", "/", "%", "&", "|", "^", "==" })
            || last->IsWordAmong({ "and", "or", "not", "xor", "eq", "ne", "lt", "gt", "le", "ge", "cmp", "x", "if",
                "unless", "while", "until", "defined", "exists" });
    }

    // What follows a use lets it be a read.
    bool ReadsBefore(const TStatementScan& scan)
    {
        if (StartsChange())
            return false;
        const TPerlToken& next = Peek();
        switch (next.Kind) {
        case TPerlTokenKind::End:
            return true;
        case TPerlTokenKind::Word:
            return next.IsWordAmong({ "and", "or", "xor", "eq", "ne", "lt", "gt", "le", "ge", "cmp", "x", "if",
                "unless", "while", "until", "for", "foreach" });
        case TPerlTokenKind::Symbol:
            if (next.Is(",") || next.Is("=>"))
                return !scan.Open.empty() && !InAliasedList(scan);
            if (next.Is("!"))
                return Peek(1).Is("=");
            return next.IsSymbolAmong(
                { ";", ")", "]", "}", "?", ":", "==", "<", ">", "+", "-", "*", "/", ".", "%", "&", "|", "^" });
        default:
            return false;
        }
    }

    [[noreturn]] void FailUse(const TPerlToken& token) const
    {
        std::string name = CanonicalName(token);
        // TRANSLATORS: %1 a variable of links.def, as it is written, %2 the statement that sets it.
        Fail(token, Substitute(_("code uses %1 here, which this reader does not run: set it only as %2"),
            { token.Text, std::string(SettingOf(name).value_or(ColumnsSetting)) }));
    }

    // Takes the token into the scan of the statement: the brackets it opens
    // and closes, the loops it starts, the uses it makes.
    void Scan(TStatementScan& scan, TPerlToken token)
    {
        if (token.Kind == TPerlTokenKind::End) {
            if (!scan.Open.empty())
                RefuseLinksDefLine(FileName_, scan.Open.back().Line,
                    // TRANSLATORS: %1 a bracket, (, [ or {.
                    Substitute(_("the %1 here is never closed, which Perl refuses"),
                        { std::string(1, scan.Open.back().Bracket) }));
            return;
        }
        if (token.Kind == TPerlTokenKind::Variable && ScanUse(scan, token))
            return;
        // $_ given to what may change it holds no key of %db_def afterwards.
        if (CanonicalName(token) == "$_" && !Peek().Is("[") && !Peek().Is("{")
            && !(ReadsAfter(scan) && ReadsBefore(scan)))
            ChangeTopic(scan);
        if (token.Kind == TPerlTokenKind::SingleQuoted || token.Kind == TPerlTokenKind::DoubleQuoted
            || token.Kind == TPerlTokenKind::OtherQuoted) {
            if (std::optional<std::string> name = NamedInText(token.Text))
                Fail(token,
                    // TRANSLATORS: %1 a variable's name, as db_def.
                    Substitute(_("the quoted text here names %1: code in a text (eval, a symbolic reference) may "
                                 "change it, and this reader does not run it"),
                        { *name }));
            const TPerlToken* last = Before(scan, 1);
            if (token.Substitutes && !(last && last->Is("=~")))
                ChangeTopic(scan);
        }
        bool opens = token.Is("(") || token.Is("[") || token.Is("{");
        bool closes = token.Is(")") || token.Is("]") || token.Is("}");
        if (!opens && !closes)
            List(scan, token);
        if (token.Kind == TPerlTokenKind::Word)
            ScanWord(scan, token);
        else if (scan.Header && token.Kind == TPerlTokenKind::Variable && token.Text[0] == '$')
            scan.Header = token.Text;
        else if (!token.Is("("))
            scan.Header.reset();
        if (opens)
            OpenBracket(scan, token);
        else if (closes)
            CloseBracket(scan, token);
        else
            scan.Body.reset();
        Remember(scan, std::move(token));
    }

    void Remember(TStatementScan& scan, TPerlToken token)
    {
        scan.Recent.push_back(std::move(token));
        if (scan.Recent.size() > 4)
            scan.Recent.pop_front();
    }

    // Keeps the tokens directly inside a foreach's ( ) or after a statement's
    // for, up to the few a walk of keys %db_def takes.
    void List(TStatementScan& scan, const TPerlToken& token)
    {
        TDetail* header = scan.Open.empty() ? nullptr : DetailOf(scan, scan.Open.size() - 1);
        if (header && header->HeaderOf) {
            std::vector<TPerlToken>& listed = header->Listed;
            if (listed.size() < 8)
                listed.push_back(token);
        } else if (scan.Open.empty() && scan.PostfixLoop && scan.PostfixList.size() < 8) {
            scan.PostfixList.push_back(token);
        }
    }

    void ScanWord(TStatementScan& scan, const TPerlToken& word)
    {
        bool loop = word.Text == "for" || word.Text == "foreach";
        if (loop && !AtStatementStart(scan) && scan.Open.empty()) {
            scan.PostfixLoop = true;
            scan.PostfixList.clear();
            return;
        }
        if (loop) {
            scan.Header = "$_";
            return;
        }
        if (scan.Header && word.IsWordAmong({ "my", "our", "state" }))
            return;
        scan.Header.reset();
        // These change $_ where it is bound to no other text.
        if (word.IsWordAmong({ "while", "until", "chomp", "chop", "given" }))
            ChangeTopic(scan);
    }

    // $_ is changed: it holds no key of %db_def from here on.
    void ChangeTopic(TStatementScan& scan)
    {
        auto binders = scan.Binders.find("$_");
        if (binders != scan.Binders.end() && !binders->second.empty())
            DetailFor(scan, binders->second.back()).Spoiled = true;
        else
            scan.TopicChanged = true;
    }

    void OpenBracket(TStatementScan& scan, const TPerlToken& token)
    {
        List(scan, token);
        const TPerlToken* last = Before(scan, 1);
        TOpen open;
        open.Bracket = token.Text[0];
        open.Line = token.Line;
        TDetail detail;
        bool inherits = InAliasedList(scan);
        if (token.Is("(")) {
            detail.HeaderOf = std::exchange(scan.Header, std::nullopt);
            bool call = last
                && (last->Kind == TPerlTokenKind::Variable || last->Is("->") || last->Is(")") || last->Is("]")
                    || last->Is("}")
                    || (last->Kind == TPerlTokenKind::Word
                        && !last->IsWordAmong(
                            { "if", "unless", "while", "until", "elsif", "and", "or", "not", "xor", "return",
                                "defined", "exists", "ref", "scalar", "length", "lc", "uc", "lcfirst", "ucfirst",
                                "join", "push", "unshift", "print", "printf", "sprintf", "warn", "die", "keys" })));
            open.Aliases = call || detail.HeaderOf.has_value() || inherits;
        } else if (token.Is("{") && last && token.Brace == TPerlBrace::TermBlock
            && last->IsWordAmong({ "sort", "map", "grep" })) {
            detail.Binds = last->Text == "sort" ? std::vector<std::string> { "$a", "$b" }
                                                : std::vector<std::string> { "$_" };
        } else if (token.Is("{") && scan.Body) {
            detail.Binds = { scan.Body->Variable };
            detail.Known = true;
            detail.WalksKeys = scan.Body->WalksKeys;
        } else {
            // do and eval give their value as itself; subscripts, hashes and
            // arrays made anew, and other blocks, do not.
            open.Aliases = token.Brace == TPerlBrace::TermBlock && last && (last->IsWord("do") || last->IsWord("eval"))
                && inherits;
        }
        scan.Body.reset();
        for (const std::string& variable : detail.Binds)
            scan.Binders[variable].push_back(scan.Open.size());
        scan.Open.push_back(open);
        if (detail.HeaderOf || !detail.Binds.empty())
            DetailFor(scan, scan.Open.size() - 1) = std::move(detail);
    }

    void CloseBracket(TStatementScan& scan, const TPerlToken& token)
    {
        scan.Body.reset();
        if (scan.Open.empty() || ClosingDelimiterOf(scan.Open.back().Bracket) != token.Text[0])
            // TRANSLATORS: %1 a bracket, ), ] or }.
            Fail(token, Substitute(_("this %1 closes nothing opened before it, which Perl refuses"), { token.Text }));
        TDetail open;
        if (scan.Open.back().Detail != NoDetail) {
            open = std::move(scan.Details.back());
            scan.Details.pop_back();
        }
        scan.Open.pop_back();
        for (const std::string& variable : open.Binds)
            scan.Binders[variable].pop_back();
        if (open.HeaderOf)
            scan.Body = TLoopBody { *open.HeaderOf, WalksKeys(open.Listed) };
        if (!open.Binds.empty() && !open.Known)
            ResolveBlock(open);
        if (open.Read && token.Is(")") && StartsChange())
            FailUse(*open.Read);
        if (open.Read && !scan.Open.empty()) {
            TDetail& outer = DetailFor(scan, scan.Open.size() - 1);
            if (!outer.Read)
                outer.Read = std::move(open.Read);
        }
    }

    // A sort, map or grep block's reads by its variables are of keys when
    // what it sorts, maps or greps is keys %db_def and no more.
    void ResolveBlock(const TDetail& block)
    {
        if (!block.Waiting)
            return;
        bool overKeys = Peek().IsWord("keys") && CanonicalName(Peek(1)) == "%db_def"
            && (Peek(2).Kind == TPerlTokenKind::End || Peek(2).Is(")") || Peek(2).Is(";") || Peek(2).Is("}"));
        if (!overKeys || block.Spoiled)
            FailUnknownKey(*block.Waiting);
    }

    void FinishStatement(const TStatementScan& scan)
    {
        if (!scan.Waiting)
            return;
        if (!scan.PostfixLoop || !WalksKeys(scan.PostfixList) || scan.TopicChanged)
            FailUnknownKey(*scan.Waiting);
    }

    [[noreturn]] void FailUnknownKey(const TPerlToken& read) const
    {
        // TRANSLATORS: %1 a Perl variable, as $db_def; keys %db_def is Perl and stays as it is.
        Fail(read, Substitute(_("code reads %1 here a level deep by a key that may name no column, and Perl then "
                                "adds that column: read it so only in a loop over keys %db_def"),
            { read.Text }));
    }

    // A use of a variable: true when it was one of those watched, and taken
    // with what follows it.
    bool ScanUse(TStatementScan& scan, const TPerlToken& token)
    {
        std::string name = CanonicalName(token);
        std::string_view bare = std::string_view(token.Text).substr(1);
        if ((bare == "::" || bare == "main::") && Peek().Is("{"))
            // TRANSLATORS: %1 Perl's symbol table, as $::.
            Fail(token, Substitute(_("code reaches the symbol table here (%1), which this reader does not run"),
                { token.Text }));
        std::optional<std::string_view> setting = SettingOf(name);
        if (!setting)
            return false;
        if (scan.InEntry)
            FailUse(token);
        char sigil = name[0];
        bool columns = *setting == ColumnsSetting;
        if (sigil == '*' || sigil == '&' || (columns && sigil == '@' && Peek().Is("{")))
            FailUse(token);
        if (columns && sigil == '%') {
            const TPerlToken* last = Before(scan, 1);
            const TPerlToken* earlier = Before(scan, 2);
            bool keys = last && (last->IsWord("keys") || (last->Is("(") && earlier && earlier->IsWord("keys")));
            if (!keys || Peek().Is("{") || !ReadsBefore(scan))
                FailUse(token);
            List(scan, token);
            Remember(scan, token);
            return true;
        }
        // Another variable of that name: the scalar $db_def, @db_url's $db_url[0].
        if (sigil != '$' || (columns && !Peek().Is("{")) || (!columns && (Peek().Is("[") || Peek().Is("{"))))
            return false;
        if (!ReadsAfter(scan))
            FailUse(token);
        List(scan, token);
        Remember(scan, token);
        if (columns)
            ScanEntry(scan, token);
        else if (!ReadsBefore(scan))
            FailUse(token);
        if (!scan.Open.empty()) {
            TDetail& inside = DetailFor(scan, scan.Open.size() - 1);
            if (!inside.Read)
                inside.Read = token;
        }
        return true;
    }

    // $db_def{KEY} and the subscripts after it.
    void ScanEntry(TStatementScan& scan, const TPerlToken& variable)
    {
        scan.InEntry = true;
        std::vector<TPerlToken> key = TakeGroup(scan);
        bool deep = false;
        for (;;) {
            if (Peek().Is("->") && (Peek(1).Is("[") || Peek(1).Is("{")))
                Scan(scan, Take());
            else if (!Peek().Is("[") && !Peek().Is("{"))
                break;
            TakeGroup(scan);
            deep = true;
        }
        scan.InEntry = false;
        if (!ReadsBefore(scan))
            FailUse(variable);
        // Before %db_def is set, what Perl adds to it goes with its setting.
        if (!deep || DefinitionLine_ == 0)
            return;
        if (key.size() == 1 && key[0].Kind == TPerlTokenKind::Variable && key[0].Text[0] == '$') {
            ReadByVariable(scan, key[0].Text, variable);
            return;
        }
        std::optional<std::string> name = NameOfKey(key);
        if (!name)
            FailUnknownKey(variable);
        Settings_.NamedReads.emplace_back(*name, variable.Line);
    }

    // The group a bracket ahead opens, taken whole into the scan; what
    // stands directly inside it, when that is one token or two.
    std::vector<TPerlToken> TakeGroup(TStatementScan& scan)
    {
        size_t depth = scan.Open.size();
        Scan(scan, Take());
        std::vector<TPerlToken> inside;
        size_t taken = 0;
        while (scan.Open.size() > depth) {
            TPerlToken token = Take();
            bool closes = token.Is(")") || token.Is("]") || token.Is("}");
            if (scan.Open.size() == depth + 1 && !closes && ++taken <= 2)
                inside.push_back(token);
            Scan(scan, std::move(token));
        }
        if (taken > 2)
            inside.clear();
        return inside;
    }

    // The name a key written as a constant stands for: a word, a quoted
    // text, a number, -word.
    std::optional<std::string> NameOfKey(const std::vector<TPerlToken>& key) const
    {
        if (key.size() == 2 && key[0].Is("-") && key[1].Kind == TPerlTokenKind::Word)
            return "-" + key[1].Text;
        if (key.size() != 1)
            return std::nullopt;
        switch (key[0].Kind) {
        case TPerlTokenKind::Word:
            return key[0].Text;
        case TPerlTokenKind::SingleQuoted:
            return PerlSingleQuotedValue(key[0].Text);
        case TPerlTokenKind::DoubleQuoted:
            return PerlDoubleQuotedValue(key[0].Text, FileName_, key[0].Line);
        case TPerlTokenKind::Number:
            if (std::optional<TPerlNumber> number = ReadPerlNumber(key[0].Text))
                return number->Text;
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    // A read a level deep by `key`: of keys where a loop over keys %db_def
    // binds it, waiting where a sort, map or grep block or a statement's
    // for may yet bind it.
    void ReadByVariable(TStatementScan& scan, const std::string& key, const TPerlToken& read)
    {
        auto binders = scan.Binders.find(key);
        if (binders != scan.Binders.end() && !binders->second.empty()) {
            TDetail& open = DetailFor(scan, binders->second.back());
            if (open.Spoiled || (open.Known && !open.WalksKeys))
                FailUnknownKey(read);
            if (!open.Known && !open.Waiting)
                open.Waiting = read;
            return;
        }
        if (key != "$_")
            FailUnknownKey(read);
        if (!scan.Waiting)
            scan.Waiting = read;
    }

    // $db_delim = '|'; and *db_delim = \'|';, which makes $db_delim '|'.
    void ReadDelimiter(const TPerlToken& name, bool glob)
    {
        if (glob && !Accept("\\"))
            // TRANSLATORS: %1 $db_delim, %2 what it is set to, quoted, or the end of the file.
            Fail(Peek(), Substitute(_("%1 is set to %2, which is code or no text"), { name.Text, Describe(Peek()) }));
        TPerlToken value = Take();
        Delimiter_ = TDelimiter { ReadText(name, value), name.Line };
    }

    std::string ReadText(const TPerlToken& name, const TPerlToken& value) const
    {
        if (value.Kind == TPerlTokenKind::SingleQuoted)
            return PerlSingleQuotedValue(value.Text);
        if (value.Kind == TPerlTokenKind::DoubleQuoted)
            return PerlDoubleQuotedValue(value.Text, FileName_, value.Line);
        Fail(value, Substitute(_("%1 is set to %2, which is code or no text"), { name.Text, Describe(value) }));
    }

    // $db_url = 2; a number, or a text of digits, which Perl takes for one.
    void ReadIndex(const TPerlToken& name, size_t index)
    {
        TPerlToken value = Take();
        std::string sign;
        if (value.Is("-") || value.Is("+")) {
            sign = value.Text == "-" ? "-" : "";
            value = Take();
        }
        TIndexValue setting;
        setting.Line = name.Line;
        std::optional<TPerlNumber> number;
        if (value.Kind == TPerlTokenKind::Number)
            number = ReadPerlNumber(value.Text);
        else if ((value.Kind == TPerlTokenKind::SingleQuoted || value.Kind == TPerlTokenKind::DoubleQuoted)
            && sign.empty() && !value.Text.empty() && std::all_of(value.Text.begin(), value.Text.end(), IsAsciiDigit))
            number = PerlNumberOfDigits(value.Text);
        if (!number)
            // TRANSLATORS: %1 a variable of links.def, as $db_url, %2 what it is set to, quoted, or the end of the
            // file.
            Fail(value, Substitute(_("%1 is set to %2, which is code or no number"), { name.Text, Describe(value) }));
        setting.Text = (sign == "-" && number->Value != 0 ? "-" : "") + number->Text;
        if (number->IsWhole)
            setting.Position = sign == "-" ? -number->Whole : number->Whole;
        Settings_.Indexes[index] = std::move(setting);
    }

    // %db_def = (name => [fields], ...): commas may repeat and trail, as
    // in any Perl list, and either a comma or => may follow a name.
    void ReadColumns(const TPerlToken& name)
    {
        if (DefinitionLine_ != 0)
            Fail(name, Substitute(_("%db_def is set again, first at line %1"), { std::to_string(DefinitionLine_) }));
        DefinitionLine_ = name.Line;
        if (!Accept("("))
            Fail(Peek(),
                // TRANSLATORS: %1 what it is set to, quoted, or the end of the file.
                Substitute(_("%db_def is set to %1 rather than a list in ( ), which is code"), { Describe(Peek()) }));
        if (Accept(")"))
            return;
        for (;;) {
            ReadColumn();
            if (Accept(")"))
                return;
        }
    }

    // One name and its fields, and the commas after them.
    void ReadColumn()
    {
        TPerlToken nameToken = Peek();
        std::string name = ReadName();
        size_t line = nameToken.Line;
        if (!Peek().IsComma())
            // TRANSLATORS: %1 what was found, quoted, or the end of the file.
            FailColumn(line, Substitute(_("expected => after its name, found %1"), { Describe(Peek()) }), Peek());
        SkipCommas();
        if (!Accept("["))
            FailColumn(line, Substitute(_("expected its fields in [ ] after its name, found %1"), { Describe(Peek()) }),
                Peek());
        std::array<TScalar, 7> fields = ReadFields(line);
        if (!Peek().IsComma() && !Peek().Is(")"))
            FailColumn(line, _("more follows its ]"), Peek());
        SkipCommas();
        Settings_.Columns.push_back(ColumnOf(line, std::move(name), fields));
    }

    void SkipCommas()
    {
        while (Peek().IsComma())
            Take();
    }

    // A quoted name, a number, or a bare word before =>. A bare word before
    // a comma is left alone: Perl takes it for a call to a function of that
    // name if one exists, and refuses it under strict.
    std::string ReadName()
    {
        TPerlToken token = Take();
        if (token.Kind == TPerlTokenKind::Word && Peek().Is("=>"))
            return token.Text;
        if (token.Kind == TPerlTokenKind::Word)
            FailColumn(token.Line,
                Substitute(_("its name %1 is a bare word before a comma, which Perl may read as a call: write %1 => or "
                             "quote it"),
                    { token.Text }),
                token);
        if (token.Kind == TPerlTokenKind::Number)
            if (std::optional<TPerlNumber> number = ReadPerlNumber(token.Text))
                return number->Text;
        if (token.Kind == TPerlTokenKind::SingleQuoted)
            return PerlSingleQuotedValue(token.Text);
        if (token.Kind == TPerlTokenKind::DoubleQuoted)
            return PerlDoubleQuotedValue(token.Text, FileName_, token.Line);
        FailColumn(token.Line, Substitute(_("expected a column's name, found %1"), { Describe(token) }), token);
    }

    // [position, type, form width, maximum length, not-null flag, default,
    // pattern], the [ just read.
    std::array<TScalar, 7> ReadFields(size_t line)
    {
        std::array<TScalar, 7> fields;
        size_t count = 0;
        while (!Accept("]")) {
            if (count == fields.size())
                FailColumn(line, FieldsEnd(fields.size()), Peek());
            fields[count] = ReadScalar(line, FieldNames[count]);
            ++count;
            if (Peek().Is("]"))
                continue;
            if (!Peek().IsComma())
                FailColumn(line,
                    count < fields.size()
                        // TRANSLATORS: %1 the name of a field, as "maximum length".
                        ? Substitute(_("expected a comma before its %1"), { _(FieldNames[count]) })
                        : FieldsEnd(fields.size()),
                    Peek());
            SkipCommas();
        }
        if (count != fields.size())
            FailColumn(line,
                Substitute(P_("it has %1 fields, not %2", "it has %1 fields, not %2", count),
                    { std::to_string(count), std::to_string(fields.size()) }),
                Peek());
        return fields;
    }

    static std::string FieldsEnd(size_t fields)
    {
        return Substitute(_("expected ] after its pattern, as a column has %1 fields"), { std::to_string(fields) });
    }

    // `field` is the English name, from FieldNames.
    TScalar ReadScalar(size_t line, const char* field)
    {
        TPerlToken token = Take();
        switch (token.Kind) {
        case TPerlTokenKind::SingleQuoted:
            return { TScalar::TKind::Text, PerlSingleQuotedValue(token.Text), {} };
        case TPerlTokenKind::DoubleQuoted:
            return { TScalar::TKind::Text, PerlDoubleQuotedValue(token.Text, FileName_, token.Line), {} };
        case TPerlTokenKind::Number:
            return NumberOf(line, field, token, "");
        case TPerlTokenKind::Word:
            if (Peek().Is("=>"))
                return { TScalar::TKind::Text, token.Text, {} };
            if (token.Text == "undef")
                return {};
            FailColumn(line,
                // TRANSLATORS: %1 the name of a field, as "maximum length", %2 a word.
                Substitute(_("its %1 is the bare word %2, which Perl may read as a call: quote it"),
                    { _(field), token.Text }),
                token);
        default:
            break;
        }
        if ((token.Is("-") || token.Is("+")) && Peek().Kind == TPerlTokenKind::Number)
            return NumberOf(line, field, Take(), token.Text == "-" ? "-" : "");
        if (token.Is("\\") && Peek().Kind == TPerlTokenKind::Variable && Peek().Text[0] == '&')
            return { TScalar::TKind::Code, Take().Text.substr(1), {} };
        if (token.Kind == TPerlTokenKind::Variable)
            FailColumn(line,
                // TRANSLATORS: %1 the name of a field, %2 a Perl variable.
                Substitute(_("its %1 %2 is code, which this reader does not run"), { _(field), token.Text }), token);
        // TRANSLATORS: %1 the name of a field, %2 what was found, quoted, or the end of the file.
        FailColumn(line, Substitute(_("expected its %1, found %2"), { _(field), Describe(token) }), token);
    }

    TScalar NumberOf(size_t line, const char* field, const TPerlToken& token, std::string_view sign)
    {
        std::optional<TPerlNumber> number = ReadPerlNumber(token.Text);
        if (!number)
            FailColumn(line,
                // TRANSLATORS: %1 the name of a field, %2 a number as written.
                Substitute(_("its %1 %2 is no number Perl reads as written"), { _(field), token.Text }), token);
        if (sign == "-") {
            number->Value = -number->Value;
            number->Whole = -number->Whole;
            number->Text = number->Value == 0 ? "0" : "-" + number->Text;
        }
        return { TScalar::TKind::Number, number->Text, *number };
    }

    std::string TextOf(size_t line, const TScalar& value, TField field) const
    {
        if (value.Kind == TScalar::TKind::Code)
            // TRANSLATORS: %1 the name of a field, %2 the name of a Perl function.
            FailColumn(line, Substitute(_("its %1 is code, \\&%2"), { _(FieldNames[field]), value.Text }), {});
        return value.Text;
    }

    int64_t ReadCount(size_t line, const TScalar& value, TField field) const
    {
        int64_t count = -1;
        if (value.Kind == TScalar::TKind::Number && value.Number.IsWhole) {
            count = value.Number.Whole;
        } else if (value.Kind == TScalar::TKind::Text) {
            const char* end = value.Text.data() + value.Text.size();
            auto [stop, error] = std::from_chars(value.Text.data(), end, count);
            if (error != std::errc() || stop != end)
                count = -1;
        }
        if (count < 0)
            // TRANSLATORS: %1 the name of a field, %2 its value.
            FailColumn(line, Substitute(_("its %1 '%2' is no whole number"), { _(FieldNames[field]), value.Text }), {});
        return count;
    }

    void SetDefault(size_t line, const TScalar& value, TColumn& column) const
    {
        if (value.Kind != TScalar::TKind::Code) {
            column.Default = value.Text;
            return;
        }
        if (value.Text != "get_date")
            FailColumn(line,
                Substitute(_("its default \\&%1 is code other than \\&get_date, today's date"), { value.Text }), {});
        column.DefaultIsToday = true;
    }

    TColumn ColumnOf(size_t line, std::string name, const std::array<TScalar, 7>& fields) const
    {
        TColumn column;
        column.Name = std::move(name);
        column.Line = line;
        int64_t position = ReadCount(line, fields[Position], Position);
        if (position > INT32_MAX)
            FailColumn(line, Substitute(_("its position %1 is out of range"), { fields[Position].Text }), {});
        column.Position = static_cast<int>(position);
        column.Type = TextOf(line, fields[Type], Type);
        column.MaxLength = ReadCount(line, fields[MaxLength], MaxLength);
        column.NotNull = IsTrue(fields[NotNull]);
        SetDefault(line, fields[Default], column);
        column.Pattern = TextOf(line, fields[Pattern], Pattern);
        return column;
    }

    TPerlLexer Lexer_;
    std::string_view FileName_;
    std::deque<TPerlToken> Ahead_;
    TSettings Settings_;
    size_t DefinitionLine_ = 0;
    std::optional<TDelimiter> Delimiter_;
};

// One record of them.

void CheckNamesDiffer(const std::vector<TColumn>& columns, std::string_view fileName)
{
    std::unordered_map<std::string_view, const TColumn*> byName;
    for (const TColumn& column : columns) {
        auto [known, added] = byName.emplace(column.Name, &column);
        if (!added)
            RefuseLinksDefLine(fileName, column.Line,
                Substitute(_("the column %1 is defined twice, first at line %2"),
                    { column.Name, std::to_string(known->second->Line) }));
    }
}

// Sorted by position, the positions must be 0 to n-1.
void CheckPositions(const std::vector<TColumn>& columns, std::string_view fileName)
{
    if (columns.empty())
        RefuseLinksDef(
            std::string(fileName) + ": " + _("no column definitions, such as ID => [0, 'numer', 5, 8, 1, '', '']"));
    for (size_t i = 0; i < columns.size(); ++i) {
        const TColumn& column = columns[i];
        if (i > 0 && column.Position == columns[i - 1].Position)
            RefuseLinksDefLine(fileName, column.Line,
                Substitute(_("the columns %1 and %2 both have position %3"),
                    { columns[i - 1].Name, column.Name, std::to_string(column.Position) }));
        if (column.Position != static_cast<int>(i))
            RefuseLinksDef(std::string(fileName) + ": "
                // TRANSLATORS: %1 a position, %2 a column's name, %3 its position.
                + Substitute(_("no column has position %1, though %2 has %3"),
                    { std::to_string(i), column.Name, std::to_string(column.Position) }));
    }
}


// The entries code reads a level deep by name must be columns: Perl adds
// those %db_def lacks.
void CheckNamedReads(const TSettings& settings, const TLinksDef& definition, std::string_view fileName)
{
    for (const auto& [name, line] : settings.NamedReads) {
        if (!definition.Find(name))
            RefuseLinksDefLine(fileName, line,
                // TRANSLATORS: %1 a column's name.
                Substitute(_("code reads the column %1 here, which %db_def does not have: Perl adds it, a column of "
                             "no fields"),
                    { name }));
    }
}

// Each index variable names a column of its own.
std::array<std::optional<TIndexSetting>, IndexVariables.size()> IndexesOf(
    const TSettings& settings, const std::vector<TColumn>& columns, std::string_view fileName)
{
    std::array<std::optional<TIndexSetting>, IndexVariables.size()> indexes;
    for (size_t i = 0; i < settings.Indexes.size(); ++i) {
        const std::optional<TIndexValue>& value = settings.Indexes[i];
        if (!value)
            continue;
        if (!value->Position || *value->Position < 0 || *value->Position >= static_cast<int64_t>(columns.size()))
            RefuseLinksDefLine(fileName, value->Line,
                // TRANSLATORS: %1 a variable of links.def, as $db_url, %2 its value, %3 the last column's position.
                Substitute(_("%1 is %2, which is no column's position: the columns run from 0 to %3"),
                    { std::string(IndexNames[i].Name), value->Text, std::to_string(columns.size() - 1) }));
        int position = static_cast<int>(*value->Position);
        for (size_t other = 0; other < i; ++other) {
            if (indexes[other] && indexes[other]->Position == position)
                RefuseLinksDefLine(fileName, value->Line,
                    // TRANSLATORS: %1 and %2 variables of links.def, as $db_url, %3 a position, %4 a column's name,
                    // %5 a line of links.def.
                    Substitute(_("%1 and %2 both name column %3 (%4), %2 at line %5"),
                        { std::string(IndexNames[i].Name), std::string(IndexNames[other].Name),
                            std::to_string(position), columns[size_t(position)].Name,
                            std::to_string(indexes[other]->Line) }));
        }
        indexes[i] = TIndexSetting { position, value->Line };
    }
    return indexes;
}

}

std::string_view NameOf(TIndexVariable variable)
{
    return IndexNames[static_cast<size_t>(variable)].Name;
}

TLinksDef TLinksDef::Read(TByteSource& source, std::string_view fileName)
{
    TLinksDef definition;
    definition.FileName_ = fileName;
    TSettings settings = TDefinitionReader(source, fileName).Read();
    definition.Columns_ = std::move(settings.Columns);
    std::vector<TColumn>& columns = definition.Columns_;
    CheckNamesDiffer(columns, fileName);
    std::stable_sort(columns.begin(), columns.end(),
        [](const TColumn& a, const TColumn& b) { return a.Position < b.Position; });
    CheckPositions(columns, fileName);
    CheckNamedReads(settings, definition, fileName);
    definition.Indexes_ = IndexesOf(settings, columns, fileName);
    if (settings.Key) {
        const TColumn* key = definition.Find(settings.Key->Name);
        if (!key)
            RefuseLinksDefLine(fileName, settings.Key->Line,
                // TRANSLATORS: %1 $db_key, %2 the name it gives.
                Substitute(_("%1 is '%2', which names no column of %db_def"),
                    { std::string(KeyName.Name), settings.Key->Name }));
        for (size_t i = 0; i < definition.Indexes_.size(); ++i) {
            const std::optional<TIndexSetting>& index = definition.Indexes_[i];
            if (index && index->Position == key->Position)
                RefuseLinksDefLine(fileName, std::max(index->Line, settings.Key->Line),
                    Substitute(_("%1 and %2 both name column %3 (%4), %2 at line %5"),
                        { std::string(KeyName.Name), std::string(IndexNames[i].Name), std::to_string(key->Position),
                            key->Name, std::to_string(index->Line) }));
        }
    }
    definition.Key_ = std::move(settings.Key);
    return definition;
}

const TColumn* TLinksDef::Find(std::string_view name) const
{
    auto found = std::find_if(
        Columns_.begin(), Columns_.end(), [name](const TColumn& column) { return column.Name == name; });
    return found == Columns_.end() ? nullptr : &*found;
}

std::optional<TIndexSetting> TLinksDef::Index(TIndexVariable variable) const
{
    return Indexes_[static_cast<size_t>(variable)];
}

