#include "directory/LinksDef.h"

#include "conversion/ControlBytes.h"
#include "conversion/DataLines.h"
#include "directory/SiteError.h"
#include "platform/Translation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\n';
}

bool IsWordStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsWordPart(char c)
{
    return IsWordStart(c) || IsDigit(c);
}

// Messages quote links.def, whose control bytes (a CR of its line ends, an
// ESC) must not reach a terminal as they are.
[[noreturn]] void Refuse(const std::string& message)
{
    std::string shown;
    AppendControlBytesEscaped(shown, message);
    throw ESiteError(shown);
}

[[noreturn]] void FailAt(std::string_view fileName, size_t line, const std::string& what)
{
    Refuse(std::string(fileName) + ":" + std::to_string(line) + ": " + what);
}

// ---------------------------------------------------------------------------
// The tokens of Perl's source, over the file's lines.

enum class TTokenKind {
    End,
    Word,
    Number,
    SingleQuoted,
    DoubleQuoted,
    // A quoting form whose text nothing here uses: qw, m, qr, s, tr, y, `...`.
    OtherQuoted,
    Variable,
    Symbol,
};

// What a brace opens, as Perl's lexer tells it from what stands before it.
enum class TBrace {
    None,
    Block,     // of statements that a statement follows: if (...) {, sub name {, a bare block
    TermBlock, // of statements, itself a value: do {, eval {, sub {, map {, grep {, sort {
    Subscript, // $x{key}, $x[0]{key}, $x->{key}
    Deref,     // @{...}, ${...}, %{...}
    AnonHash,  // = { ... }
};

struct TToken {
    TTokenKind Kind = TTokenKind::End;
    // A word or number as written; a quoted text between its delimiters,
    // with an escaped delimiter unescaped (as Perl gathers it before its
    // escapes); a variable with its sigil, "%db_def", "*db_delim", the name
    // of ${db_delim} without its braces; a symbol, "=>".
    std::string Text;
    size_t Line = 0;
    // Up to 20 bytes of its line from where it starts, for messages.
    std::string Near;
    // For { and }: what the brace opens or closes.
    TBrace Brace = TBrace::None;
    // s, tr or y: it changes the text it is bound to, $_ when bound to none.
    bool Substitutes = false;

    bool Is(std::string_view symbol) const { return Kind == TTokenKind::Symbol && Text == symbol; }
    bool IsWord(std::string_view word) const { return Kind == TTokenKind::Word && Text == word; }
    bool IsComma() const { return Is(",") || Is("=>"); }
};

std::string Describe(const TToken& token)
{
    return token.Kind == TTokenKind::End ? std::string(_("the end of the file")) : "'" + token.Near + "'";
}

// A variable of the main package as links.def's own: $main::db_url and
// $::db_url are $db_url.
std::string CanonicalName(const TToken& token)
{
    if (token.Kind != TTokenKind::Variable || token.Text.empty())
        return {};
    std::string_view name = std::string_view(token.Text).substr(1);
    for (std::string_view package : { "main::", "::" }) {
        if (name.starts_with(package) && name.size() > package.size()) {
            name.remove_prefix(package.size());
            break;
        }
    }
    return token.Text.substr(0, 1) + std::string(name);
}

char ClosingOf(char open)
{
    switch (open) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    case '<':
        return '>';
    default:
        return open;
    }
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Reads the file's code as Perl's lexer does for the forms a settings file
// holds: words, numbers, variables, symbols, and texts in every quoting form
// (so that a ; or # inside one is no code). Comments, blanks and POD go; a
// text may run over lines, and a CR before a line's LF is no part of it, as
// Perl drops it. A UTF-8 byte-order mark at the start is passed over, as
// Perl does; one of UTF-16 is refused. It stops at __END__ or __DATA__.
// Here-documents are refused, as their bodies would be read as code.
class TPerlLexer {
public:
    TPerlLexer(TByteSource& source, std::string_view fileName)
        : Lines_(source)
        , FileName_(fileName)
    {
    }

    TToken Next()
    {
        TToken token = Read();
        FollowStatements(token);
        BeforePrevious_ = std::move(Previous_);
        Previous_ = token;
        return token;
    }

private:
    bool AtLineEnd() const { return Position_ >= Line_.size(); }

    std::string NearHere() const
    {
        std::string near = Line_.substr(Position_, 20);
        while (!near.empty() && IsBlank(near.back()))
            near.pop_back();
        return near;
    }
    char At(size_t offset = 0) const
    {
        return Position_ + offset < Line_.size() ? Line_[Position_ + offset] : '\0';
    }

    bool ReadNextLine()
    {
        std::string_view line;
        if (Ended_ || !Lines_.ReadLine(line)) {
            Ended_ = true;
            return false;
        }
        // Perl reads CR LF as the LF alone, inside a quoted text too.
        if (Lines_.LineEndedByLineFeed() && line.ends_with('\r'))
            line.remove_suffix(1);
        Line_.assign(line);
        Position_ = 0;
        if (++LineNumber_ == 1)
            PassByteOrderMark();
        return true;
    }

    void PassByteOrderMark()
    {
        if (Line_.starts_with("\xEF\xBB\xBF"))
            Line_.erase(0, 3);
        else if (Line_.starts_with("\xFF\xFE") || Line_.starts_with("\xFE\xFF"))
            FailAt(FileName_, 1,
                _("the file starts with the byte-order mark of UTF-16 or UTF-32: Perl reads it as text of that "
                  "encoding, where the directory's values are bytes: save it as UTF-8 or in the directory's code "
                  "page"));
    }

    // False at the end of the file.
    bool SkipBlanksAndComments()
    {
        for (;;) {
            while (!AtLineEnd() && IsBlank(At()))
                ++Position_;
            if (!AtLineEnd() && At() != '#')
                return true;
            if (!ReadNextLine())
                return false;
            if (StatementMayStart_ && Line_.size() >= 2 && Line_[0] == '=' && IsAsciiLetter(Line_[1]))
                SkipPod();
        }
    }

    // Perl passes over POD where a statement may start: from a line that
    // starts with = and a letter, such as =head1, to the next that starts
    // with =cut and no letter after it, both included, or to the end.
    void SkipPod()
    {
        while (ReadNextLine()) {
            if (Line_.starts_with("=cut") && !(Line_.size() > 4 && IsAsciiLetter(Line_[4])))
                break;
        }
        Position_ = Line_.size();
    }

    // Where a statement may start next, as Perl's lexer knows it: after a ;,
    // after the { of a block and after the } of one that is a statement.
    void FollowStatements(TToken& token)
    {
        if (token.Is("{")) {
            token.Brace = OpenedBrace();
            Braces_.push_back(token.Brace);
            StatementMayStart_ = token.Brace == TBrace::Block || token.Brace == TBrace::TermBlock;
            return;
        }
        if (token.Is("}")) {
            if (!Braces_.empty()) {
                token.Brace = Braces_.back();
                Braces_.pop_back();
            }
            StatementMayStart_ = token.Brace == TBrace::Block;
            return;
        }
        StatementMayStart_ = token.Kind == TTokenKind::End || token.Is(";");
    }

    TBrace OpenedBrace() const
    {
        const TToken& before = Previous_;
        switch (before.Kind) {
        case TTokenKind::End:
            return TBrace::Block;
        case TTokenKind::Variable:
            return TBrace::Subscript;
        case TTokenKind::Word:
            if (IsOneOf(before.Text, { "do", "eval", "map", "grep", "sort", "sub" }))
                return TBrace::TermBlock;
            if (BeforePrevious_.IsWord("sub")
                || IsOneOf(before.Text,
                    { "else", "continue", "BEGIN", "END", "INIT", "CHECK", "UNITCHECK", "default" }))
                return TBrace::Block;
            return TBrace::AnonHash;
        case TTokenKind::Symbol:
            if (before.Is(";") || before.Is(")"))
                return TBrace::Block;
            if (before.Is("{"))
                return before.Brace == TBrace::Block || before.Brace == TBrace::TermBlock ? TBrace::Block
                                                                                         : TBrace::AnonHash;
            if (before.Is("}"))
                return before.Brace == TBrace::Subscript ? TBrace::Subscript
                    : before.Brace == TBrace::Block      ? TBrace::Block
                                                         : TBrace::AnonHash;
            if (before.Is("]") || before.Is("->"))
                return TBrace::Subscript;
            if (IsOneOf(before.Text, { "$", "@", "%", "&", "*", "$#" }))
                return TBrace::Deref;
            return TBrace::AnonHash;
        default:
            return TBrace::AnonHash;
        }
    }

    TToken Read()
    {
        if (Stopped_ || !SkipBlanksAndComments())
            return { TTokenKind::End, "", LineNumber_, "" };
        StatementMayStart_ = false;
        TToken token { TTokenKind::Symbol, "", LineNumber_, NearHere() };
        char c = At();
        if (IsWordStart(c))
            ReadWordOrQuoting(token);
        else if (IsDigit(c) || (c == '.' && IsDigit(At(1))))
            ReadNumber(token);
        else if (c == '\'' || c == '"' || c == '`')
            ReadQuoted(token, c == '\'' ? TTokenKind::SingleQuoted
                    : c == '"'          ? TTokenKind::DoubleQuoted
                                        : TTokenKind::OtherQuoted);
        else if (IsSigil(c) && (IsWordStart(At(1)) || (At(1) == ':' && At(2) == ':')))
            ReadVariable(token);
        else if (IsSigil(c) && At(1) == '{' && ReadBracedName(token))
            return token;
        else
            ReadSymbol(token);
        return token;
    }

    static bool IsSigil(char c) { return c == '$' || c == '@' || c == '%' || c == '&' || c == '*'; }

    std::string TakeName()
    {
        size_t start = Position_;
        for (;;) {
            while (!AtLineEnd() && IsWordPart(At()))
                ++Position_;
            if (At() != ':' || At(1) != ':')
                break;
            Position_ += 2;
        }
        return Line_.substr(start, Position_ - start);
    }

    void ReadVariable(TToken& token)
    {
        ++Position_;
        token.Kind = TTokenKind::Variable;
        token.Text = token.Near.substr(0, 1) + TakeName();
    }

    // ${name}, %{ name }: the variable $name, %name, as Perl reads it.
    bool ReadBracedName(TToken& token)
    {
        size_t start = Position_;
        Position_ += 2;
        while (At() == ' ' || At() == '\t')
            ++Position_;
        std::string name = IsWordStart(At()) || (At() == ':' && At(1) == ':') ? TakeName() : "";
        while (At() == ' ' || At() == '\t')
            ++Position_;
        if (name.empty() || At() != '}') {
            Position_ = start;
            return false;
        }
        ++Position_;
        token.Kind = TTokenKind::Variable;
        token.Text = Line_.substr(start, 1) + name;
        return true;
    }

    // Whole numbers with a base (0x1F, 0b101, 0o17, 017) end at their digits:
    // Perl reads 01.5 as 01 . 5; decimal ones take a fraction and an exponent.
    void ReadNumber(TToken& token)
    {
        size_t start = Position_;
        bool prefixed = At() == '0' && At(1) != '\0' && std::string_view("xXbBoO").find(At(1)) != std::string_view::npos;
        bool octal = At() == '0' && (IsDigit(At(1)) || At(1) == '_');
        auto takeDigits = [&] {
            while (!AtLineEnd() && (IsDigit(At()) || At() == '_' || (prefixed && IsWordPart(At()))))
                ++Position_;
        };
        if (prefixed)
            Position_ += 2;
        takeDigits();
        bool decimal = !prefixed && !octal;
        if (decimal && At() == '.' && At(1) != '.') {
            ++Position_;
            takeDigits();
        }
        bool signedExponent = (At(1) == '+' || At(1) == '-') && IsDigit(At(2));
        if (decimal && (At() == 'e' || At() == 'E') && (IsDigit(At(1)) || signedExponent)) {
            Position_ += signedExponent ? 2 : 1;
            takeDigits();
        }
        token.Kind = TTokenKind::Number;
        token.Text = Line_.substr(start, Position_ - start);
    }

    void ReadSymbol(TToken& token)
    {
        char c = At();
        if (c == '<' && At(1) == '<' && (At(2) == '"' || At(2) == '\'' || At(2) == '~' || IsWordStart(At(2))))
            FailAt(FileName_, LineNumber_, _("a here-document, which this reader does not read"));
        constexpr std::array<std::string_view, 5> Pairs { "=>", "->", "=~", "==", "$#" };
        for (std::string_view pair : Pairs) {
            if (std::string_view(Line_).substr(Position_, 2) == pair) {
                Position_ += 2;
                token.Text = pair;
                return;
            }
        }
        ++Position_;
        token.Text = std::string(1, c);
    }

    // Perl reads q, qq, qw, m, qr, s, tr and y as quoting forms unless a =>
    // follows (then the word is a name), or the word stands alone in the
    // braces of a subscript, or after -> as a method.
    bool StartsQuoting(const std::string& word)
    {
        constexpr std::array<std::string_view, 8> Forms { "q", "qq", "qw", "m", "qr", "s", "tr", "y" };
        if (std::find(Forms.begin(), Forms.end(), word) == Forms.end() || Previous_.Is("->"))
            return false;
        size_t after = Position_;
        while (after < Line_.size() && IsBlank(Line_[after]))
            ++after;
        if (after >= Line_.size() || IsWordPart(Line_[after]) || Line_[after] == '#')
            return false;
        if (std::string_view(Line_).substr(after, 2) == "=>")
            return false;
        if (Previous_.Is("{") && Line_[after] == '}')
            return false;
        Position_ = after;
        return true;
    }

    void ReadWordOrQuoting(TToken& token)
    {
        std::string word = TakeName();
        if (word == "__END__" || word == "__DATA__") {
            Stopped_ = true;
            token = { TTokenKind::End, "", LineNumber_, "" };
            return;
        }
        if (!StartsQuoting(word)) {
            token.Kind = TTokenKind::Word;
            token.Text = std::move(word);
            return;
        }
        token.Kind = word == "q" ? TTokenKind::SingleQuoted
            : word == "qq"       ? TTokenKind::DoubleQuoted
                                 : TTokenKind::OtherQuoted;
        char open = At();
        ++Position_;
        token.Text = DelimitedText(open, token.Line);
        token.Substitutes = word == "s" || word == "tr" || word == "y";
        if (!token.Substitutes)
            return;
        // The replacement: its own delimiters after a bracketed pattern, the
        // same one straight on otherwise.
        if (ClosingOf(open) != open) {
            if (!SkipBlanksAndComments())
                // TRANSLATORS: %1 Perl's s, tr or y.
                FailAt(FileName_, token.Line, Substitute(_("the %1 that starts here has no replacement"), { word }));
            open = At();
            ++Position_;
        }
        token.Text += DelimitedText(open, token.Line);
    }

    void ReadQuoted(TToken& token, TTokenKind kind)
    {
        char open = At();
        ++Position_;
        token.Kind = kind;
        token.Text = DelimitedText(open, token.Line);
    }

    // The text up to the delimiter that closes `open`, the opening one just
    // read; bracketing delimiters nest. A backslash before a delimiter is
    // dropped, any other is kept, as Perl gathers a quoted text.
    std::string DelimitedText(char open, size_t startLine)
    {
        char close = ClosingOf(open);
        int depth = 0;
        std::string text;
        for (;;) {
            if (AtLineEnd()) {
                if (!ReadNextLine())
                    FailAt(FileName_, startLine, _("the quoted text that starts here does not end"));
                text += '\n';
                continue;
            }
            char c = Line_[Position_++];
            if (c == '\\' && !AtLineEnd()) {
                char escaped = Line_[Position_++];
                if (escaped != open && escaped != close)
                    text += c;
                text += escaped;
                continue;
            }
            if (c == close && depth == 0)
                return text;
            if (close != open)
                depth += c == open ? 1 : c == close ? -1 : 0;
            text += c;
        }
    }

    TDataLines Lines_;
    std::string_view FileName_;
    std::string Line_;
    size_t Position_ = 0;
    size_t LineNumber_ = 0;
    bool Ended_ = false;
    // At __END__ or __DATA__: what follows is no code.
    bool Stopped_ = false;
    TToken Previous_;
    TToken BeforePrevious_;
    // Whether a POD block may start on the next line.
    bool StatementMayStart_ = true;
    // What each brace open holds.
    std::vector<TBrace> Braces_;
};

// ---------------------------------------------------------------------------
// Perl's quoted texts.

// Single quotes know \\ and the delimiter; the lexer has taken the latter.
std::string SingleQuotedValue(std::string_view text)
{
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\')
            ++i;
        value += text[i];
    }
    return value;
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A double-quoted text as Perl makes its value, for a text without
// variables: the escapes \n \t \x41 \0 \c[ and their kind, an unknown escape
// for its character, and the case and quoting escapes \U \L \F \u \l \Q up to
// their \E, on bytes (ASCII letters only change case, quotemeta quotes every
// byte but [A-Za-z0-9_]). A $ or an @ before a name is interpolation, which
// is code, and refused; so is what would make a text of characters (\N{...},
// \x{100}), as the directory's values are bytes.
class TDoubleQuotedReader {
public:
    // `text` as the lexer gathered it.
    TDoubleQuotedReader(std::string text, std::string_view fileName, size_t line)
        : Text_(std::move(text))
        , FileName_(fileName)
        , Line_(line)
    {
    }

    std::string Value()
    {
        while (Position_ < Text_.size()) {
            char c = Text_[Position_++];
            if (c == '\\' && Position_ < Text_.size())
                ReadEscape(Text_[Position_++]);
            else if (c == '$' && Position_ == Text_.size())
                Fail(_("a $ ends this double-quoted text, which Perl refuses: write \\$ for a dollar sign, or use "
                       "single quotes"));
            else if (c == '$')
                // TRANSLATORS: %1 a Perl variable, as $name.
                Fail(Substitute(_("%1 in double quotes is a variable, which is code: write \\$ for a dollar sign, or "
                                  "use single quotes"),
                    { VariableAt(Position_ - 1) }));
            else if (c == '@' && StartsArray(Position_))
                // TRANSLATORS: %1 a Perl array, as @name.
                Fail(Substitute(_("%1 in double quotes is an array, which is code: write \\@ for an at sign, or use "
                                  "single quotes"),
                    { VariableAt(Position_ - 1) }));
            else
                Value_ += c;
        }
        while (!Levels_.empty())
            CloseLevel();
        return std::move(Value_);
    }

private:
    // A case or quoting escape in force: its letter and where its text starts.
    struct TLevel {
        char Escape;
        size_t Start;
    };

    [[noreturn]] void Fail(const std::string& what) const { FailAt(FileName_, Line_, what); }

    // As Perl interpolates @name, @{, @$, @::, @- and @+ (and @'name, the
    // old package separator); any other @ is itself.
    bool StartsArray(size_t next) const
    {
        return next < Text_.size() && (IsWordPart(Text_[next]) || std::string_view("{$:-+'").find(Text_[next]) != std::string_view::npos);
    }

    std::string VariableAt(size_t sigil) const
    {
        size_t end = sigil + 1;
        while (end < Text_.size() && IsWordPart(Text_[end]))
            ++end;
        if (end == sigil + 1 && end < Text_.size())
            ++end;
        return Text_.substr(sigil, end - sigil);
    }

    void ReadEscape(char escaped)
    {
        constexpr std::string_view Letters = "ntrfbae";
        constexpr std::string_view Codes = "\n\t\r\f\b\a\x1b";
        if (size_t known = Letters.find(escaped); known != std::string_view::npos)
            Value_ += Codes[known];
        else if (IsOctalDigit(escaped))
            Value_ += Byte(ReadDigits(escaped, 8, 3), "\\" + std::string(1, escaped));
        else if (escaped == 'o')
            Value_ += Byte(ReadBraced(8, "\\o"), "\\o{...}");
        else if (escaped == 'x')
            Value_ += Byte(At('{') ? ReadBraced(16, "\\x") : ReadDigits('\0', 16, 2), "\\x");
        else if (escaped == 'c')
            Value_ += ReadControl();
        else if (escaped == 'N')
            Fail(_("\\N in double quotes names a character, which makes a text of characters where the directory's "
                   "are bytes: write the bytes as \\xHH"));
        else if (std::string_view("ULFQulE").find(escaped) != std::string_view::npos)
            ReadCaseEscape(escaped);
        else
            // Perl drops the backslash of any other escape: "\d" is "d", "\$" is "$".
            Value_ += escaped;
    }

    bool At(char c) const { return Position_ < Text_.size() && Text_[Position_] == c; }

    bool IsDigitOf(char c, int base) const { return base == 8 ? IsOctalDigit(c) : IsHexDigit(c); }

    // Up to `most` digits of `base`, `first` (when not '\0') already read.
    uint64_t ReadDigits(char first, int base, int most)
    {
        std::string digits = first == '\0' ? "" : std::string(1, first);
        while (static_cast<int>(digits.size()) < most && Position_ < Text_.size() && IsDigitOf(Text_[Position_], base))
            digits += Text_[Position_++];
        return digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, base);
    }

    // \x{...} and \o{...}: digits, underscores between them, blanks around.
    uint64_t ReadBraced(int base, const std::string& escape)
    {
        size_t close = Text_.find('}', Position_);
        if (!At('{') || close == std::string_view::npos)
            // TRANSLATORS: %1 an escape of Perl's double quotes, \x or \o.
            Fail(Substitute(_("%1 without its closing }, which Perl refuses"), { escape }));
        std::string_view inside = std::string_view(Text_).substr(Position_ + 1, close - Position_ - 1);
        Position_ = close + 1;
        while (!inside.empty() && (inside.front() == ' ' || inside.front() == '\t'))
            inside.remove_prefix(1);
        while (!inside.empty() && (inside.back() == ' ' || inside.back() == '\t'))
            inside.remove_suffix(1);
        std::string digits;
        for (char c : inside) {
            if (c == '_' && !digits.empty())
                continue;
            if (!IsDigitOf(c, base))
                // TRANSLATORS: %1 an escape, \x or \o, %2 what its braces hold.
                Fail(Substitute(_("%1{%2} holds what is no digit, which Perl reads with a warning as less than is "
                                  "written"),
                    { escape, inside }));
            digits += c;
        }
        if (digits.empty() && base == 8)
            Fail(_("\\o{} is empty, which Perl refuses"));
        return digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, base);
    }

    char Byte(uint64_t code, const std::string& escape) const
    {
        if (code > 0xFF)
            // TRANSLATORS: %1 an escape of Perl's double quotes, as \x or \o{...}.
            Fail(Substitute(_("%1 stands for a character beyond one byte, which makes a text of characters where the "
                              "directory's are bytes: write the bytes as \\xHH"),
                { escape }));
        return static_cast<char>(code);
    }

    char ReadControl()
    {
        if (Position_ >= Text_.size() || Text_[Position_] == '{' || Text_[Position_] < ' ' || Text_[Position_] > '~')
            Fail(_("\\c must be followed by a control character's name, such as \\c["));
        return static_cast<char>(AsciiUpper(Text_[Position_++]) ^ 64);
    }

    bool Follows(std::string_view text) const { return std::string_view(Text_).substr(Position_).starts_with(text); }

    void ReadCaseEscape(char escaped)
    {
        if (escaped == 'E') {
            CloseByEscapeE();
            return;
        }
        // Perl drops a case or quoting escape right before \E with the \E.
        if (Follows("\\E")) {
            Position_ += 2;
            return;
        }
        // Perl reads \L\u as \u\L and \U\l as \l\U, swapping the letters.
        if ((escaped == 'L' && Follows("\\u")) || (escaped == 'U' && Follows("\\l"))) {
            std::swap(Text_[Position_ - 1], Text_[Position_ + 1]);
            escaped = Text_[Position_ - 1];
        }
        // One of \L \U \F ends any other in force, and what opened after it.
        if (escaped == 'L' || escaped == 'U' || escaped == 'F') {
            while (std::any_of(Levels_.begin(), Levels_.end(), [](const TLevel& level) {
                return level.Escape == 'L' || level.Escape == 'U' || level.Escape == 'F';
            }))
                CloseNonEmptyLevel(escaped);
        }
        Levels_.push_back({ escaped, Value_.size() });
    }

    // \E closes \u and \l on its way to the \Q, \U, \L or \F it ends; with
    // none open it does nothing.
    void CloseByEscapeE()
    {
        while (!Levels_.empty()) {
            char closed = Levels_.back().Escape;
            CloseNonEmptyLevel('E');
            if (closed != 'u' && closed != 'l')
                return;
        }
    }

    // Perl refuses a level closed by \E or by another escape before it holds
    // anything, though not one the text's end closes.
    void CloseNonEmptyLevel(char closer)
    {
        if (Levels_.back().Start == Value_.size())
            // TRANSLATORS: %1 and %2 the letters of two of Perl's case escapes, as E and U for \E and \U.
            Fail(Substitute(_("\\%1 closes the \\%2 before it with nothing between, which Perl refuses"),
                { std::string(1, closer), std::string(1, Levels_.back().Escape) }));
        CloseLevel();
    }

    void CloseLevel()
    {
        TLevel level = Levels_.back();
        Levels_.pop_back();
        std::string changed;
        for (size_t i = level.Start; i < Value_.size(); ++i) {
            char c = Value_[i];
            bool first = i == level.Start;
            switch (level.Escape) {
            case 'Q':
                if (!IsWordPart(c))
                    changed += '\\';
                changed += c;
                break;
            case 'U':
                changed += AsciiUpper(c);
                break;
            case 'L':
            case 'F':
                changed += AsciiLower(c);
                break;
            case 'u':
                changed += first ? AsciiUpper(c) : c;
                break;
            case 'l':
                changed += first ? AsciiLower(c) : c;
                break;
            }
        }
        Value_.replace(level.Start, std::string::npos, changed);
    }

    // Perl swaps the letters of \L\u and \U\l in place, so a copy.
    std::string Text_;
    std::string_view FileName_;
    size_t Line_;
    size_t Position_ = 0;
    std::string Value_;
    std::vector<TLevel> Levels_;
};

// ---------------------------------------------------------------------------
// Perl's numbers.

struct TPerlNumber {
    double Value = 0;
    bool IsWhole = false;
    int64_t Whole = 0; // when IsWhole and it fits
    std::string Text; // as Perl prints it: 8 for 010, 1000 for 1_000, 1.5 for 1.50
};

std::string PerlPrinted(double value)
{
    if (value == 0)
        return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

TPerlNumber FloatingNumber(double value)
{
    TPerlNumber number;
    number.Value = value;
    number.IsWhole = value == std::floor(value) && std::fabs(value) < 9.2e18;
    number.Whole = number.IsWhole ? static_cast<int64_t>(value) : 0;
    number.Text = PerlPrinted(value);
    return number;
}

// 16, 8 or 2 for 0x, 0o, 0b or a leading 0, with where its digits start;
// 10 otherwise.
int BaseOf(const std::string& digits, size_t& start)
{
    start = 0;
    if (digits.size() < 2 || digits[0] != '0')
        return 10;
    start = 2;
    switch (digits[1]) {
    case 'x':
    case 'X':
        return 16;
    case 'b':
    case 'B':
        return 2;
    case 'o':
    case 'O':
        return 8;
    }
    start = 1;
    return 8;
}

// A number as written in Perl's source: decimal with underscores anywhere,
// 0x, 0b, 0o and a leading 0 for octal, a fraction, an exponent. None for
// what Perl refuses (08, 0x) or reads otherwise (hexadecimal fractions).
std::optional<TPerlNumber> ReadPerlNumber(std::string_view written)
{
    std::string digits;
    for (char c : written)
        if (c != '_')
            digits += c;
    if (digits.find_first_of(".eE") != std::string::npos && !digits.starts_with("0x") && !digits.starts_with("0X")) {
        char* end = nullptr;
        double value = std::strtod(digits.c_str(), &end);
        if (end != digits.c_str() + digits.size())
            return std::nullopt;
        return FloatingNumber(value);
    }
    size_t start = 0;
    int base = BaseOf(digits, start);
    uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data() + start, end, value, base);
    if (start == digits.size() || stop != end)
        return std::nullopt;
    // Beyond 64 bits Perl keeps a decimal number as a floating one.
    if (error == std::errc::result_out_of_range)
        return base == 10 ? std::optional(FloatingNumber(std::strtod(digits.c_str(), nullptr))) : std::nullopt;
    TPerlNumber number;
    number.Value = static_cast<double>(value);
    number.IsWhole = value <= static_cast<uint64_t>(INT64_MAX);
    number.Whole = static_cast<int64_t>(value);
    number.Text = std::to_string(value);
    return number;
}

// ---------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------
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
            bool startsWord = at == 0 || !IsWordPart(text[at - 1]);
            bool endsWord = at + name.size() == text.size() || !IsWordPart(text[at + name.size()]);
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
        while (Peek().Kind != TTokenKind::End)
            ReadStatement();
        if (Delimiter_ && Delimiter_->Text != "|")
            FailAt(FileName_, Delimiter_->Line,
                Substitute(_("the records' delimiter $db_delim is '%1', and records are written with '|' only"),
                    { Delimiter_->Text }));
        return std::move(Settings_);
    }

private:
    struct TDelimiter {
        std::string Text;
        size_t Line;
    };

    const TToken& Peek(size_t ahead = 0)
    {
        while (Ahead_.size() <= ahead)
            Ahead_.push_back(Lexer_.Next());
        return Ahead_[ahead];
    }

    TToken Take()
    {
        Peek();
        TToken token = std::move(Ahead_.front());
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

    [[noreturn]] void Fail(const TToken& token, const std::string& what) const
    {
        FailAt(FileName_, token.Line, what);
    }

    // "cannot read this column" at the line where the column starts, with
    // the line of the token when that is another.
    [[noreturn]] void FailColumn(size_t line, const std::string& what, const TToken& token) const
    {
        if (token.Line != line && token.Line != 0)
            FailAt(FileName_, line,
                // TRANSLATORS: %1 what is wrong in the column, %2 the line of links.def where it is.
                Substitute(_("cannot read this column: %1 (at line %2)"), { what, std::to_string(token.Line) }));
        // TRANSLATORS: %1 what is wrong in the column.
        FailAt(FileName_, line, Substitute(_("cannot read this column: %1"), { what }));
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
        TToken variable = Take();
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

    void EndStatement(const TToken& name)
    {
        if (Peek().Kind != TTokenKind::End && !Accept(";"))
            Fail(Peek(),
                // TRANSLATORS: %1 a variable of links.def, as %db_def, %2 what follows it, quoted, or the end of
                // the file.
                Substitute(_("more follows the setting of %1: %2, which is code"), { name.Text, Describe(Peek()) }));
    }

    // Up to its ; or, for a block (sub, if, BEGIN ...), its closing brace.
    void SkipStatement()
    {
        bool block = Peek().Kind == TTokenKind::Word || Peek().Is("{");
        TStatementScan scan;
        for (;;) {
            TToken token = Take();
            if (token.Kind == TTokenKind::End) {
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

    static bool ContinuesBlock(const TToken& next)
    {
        return next.Kind == TTokenKind::Word && (next.Text == "elsif" || next.Text == "else" || next.Text == "continue");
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
        std::optional<TToken> Read;
        // A foreach's ( ): its variable, and the tokens directly inside.
        std::optional<std::string> HeaderOf;
        std::vector<TToken> Listed;
        // A block that binds loop variables: a foreach's body, known at
        // once to walk keys %db_def or not, or a sort, map or grep block,
        // known at its close; the first read a level deep by one of them
        // waits for that.
        std::vector<std::string> Binds;
        bool Known = false;
        bool WalksKeys = false;
        bool Spoiled = false; // $_ changed inside: no key any longer
        std::optional<TToken> Waiting;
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
        std::deque<TToken> Recent;
        // for or foreach just read, and its variable.
        std::optional<std::string> Header;
        std::optional<TLoopBody> Body;
        // For each loop variable, the open blocks that bind it, innermost
        // last, as indexes into Open.
        std::unordered_map<std::string, std::vector<size_t>> Binders;
        // A statement that ends in "for LIST": the tokens of the list.
        bool PostfixLoop = false;
        std::vector<TToken> PostfixList;
        bool TopicChanged = false;
        // The first read a level deep by $_ bound by no block.
        std::optional<TToken> Waiting;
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

    const TToken* Before(const TStatementScan& scan, size_t back) const
    {
        return scan.Recent.size() >= back ? &scan.Recent[scan.Recent.size() - back] : nullptr;
    }

    static bool AtStatementStart(const TStatementScan& scan)
    {
        if (scan.Recent.empty())
            return true;
        const TToken& last = scan.Recent.back();
        return last.Is(";") || (last.Is("{") && (last.Brace == TBrace::Block || last.Brace == TBrace::TermBlock))
            || (last.Is("}") && last.Brace == TBrace::Block);
    }

    static bool InAliasedList(const TStatementScan& scan)
    {
        return !scan.Open.empty() && scan.Open.back().Aliases;
    }

    // Whether the list walks keys %db_def: keys %db_def, sorted or
    // reversed.
    static bool WalksKeys(const std::vector<TToken>& list)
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
        const TToken& next = Peek(ahead);
        if (next.Is("=") || next.Is("=~"))
            return true;
        if (next.IsWord("x"))
            return Peek(ahead + 1).Is("=");
        if (next.Kind != TTokenKind::Symbol || next.Text.size() != 1)
            return false;
        char op = next.Text[0];
        const TToken& second = Peek(ahead + 1);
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
        const TToken* last = Before(scan, 1);
        if (!last || last->Is(";") || last->Is("="))
            return true;
        if (last->Is("{"))
            return last->Brace != TBrace::Deref;
        if (last->Is("}"))
            return last->Brace == TBrace::Block;
        if (last->Is("(") || last->Is(",") || last->Is("=>") || last->Is("["))
            return !scan.Open.empty();
        if (last->Is("+") || last->Is("-")) {
            const TToken* earlier = Before(scan, 2);
            return !earlier || !earlier->Is(last->Text);
        }
        if (last->Kind == TTokenKind::Symbol)
            return IsOneOf(last->Text, { "<", ">", "!", "?", ":", ".", "*", "/", "%", "&", "|", "^", "==" });
        if (last->Kind == TTokenKind::Word)
            return IsOneOf(last->Text, { "and", "or", "not", "xor", "eq", "ne", "lt", "gt", "le", "ge", "cmp", "x",
                                           "if", "unless", "while", "until", "defined", "exists" });
        return false;
    }

    // What follows a use lets it be a read.
    bool ReadsBefore(const TStatementScan& scan)
    {
        if (StartsChange())
            return false;
        const TToken& next = Peek();
        switch (next.Kind) {
        case TTokenKind::End:
            return true;
        case TTokenKind::Word:
            return IsOneOf(next.Text, { "and", "or", "xor", "eq", "ne", "lt", "gt", "le", "ge", "cmp", "x", "if",
                                          "unless", "while", "until", "for", "foreach" });
        case TTokenKind::Symbol:
            if (next.Is(",") || next.Is("=>"))
                return !scan.Open.empty() && !InAliasedList(scan);
            if (next.Is("!"))
                return Peek(1).Is("=");
            return IsOneOf(next.Text,
                { ";", ")", "]", "}", "?", ":", "==", "<", ">", "+", "-", "*", "/", ".", "%", "&", "|", "^" });
        default:
            return false;
        }
    }

    [[noreturn]] void FailUse(const TToken& token) const
    {
        std::string name = CanonicalName(token);
        // TRANSLATORS: %1 a variable of links.def, as it is written, %2 the statement that sets it.
        Fail(token, Substitute(_("code uses %1 here, which this reader does not run: set it only as %2"),
            { token.Text, std::string(SettingOf(name).value_or(ColumnsSetting)) }));
    }

    // Takes the token into the scan of the statement: the brackets it opens
    // and closes, the loops it starts, the uses it makes.
    void Scan(TStatementScan& scan, TToken token)
    {
        if (token.Kind == TTokenKind::End) {
            if (!scan.Open.empty())
                FailAt(FileName_, scan.Open.back().Line,
                    // TRANSLATORS: %1 a bracket, (, [ or {.
                    Substitute(_("the %1 here is never closed, which Perl refuses"),
                        { std::string(1, scan.Open.back().Bracket) }));
            return;
        }
        if (token.Kind == TTokenKind::Variable && ScanUse(scan, token))
            return;
        // $_ given to what may change it holds no key of %db_def afterwards.
        if (CanonicalName(token) == "$_" && !Peek().Is("[") && !Peek().Is("{")
            && !(ReadsAfter(scan) && ReadsBefore(scan)))
            ChangeTopic(scan);
        if (token.Kind == TTokenKind::SingleQuoted || token.Kind == TTokenKind::DoubleQuoted
            || token.Kind == TTokenKind::OtherQuoted) {
            if (std::optional<std::string> name = NamedInText(token.Text))
                Fail(token,
                    // TRANSLATORS: %1 a variable's name, as db_def.
                    Substitute(_("the quoted text here names %1: code in a text (eval, a symbolic reference) may "
                                 "change it, and this reader does not run it"),
                        { *name }));
            const TToken* last = Before(scan, 1);
            if (token.Substitutes && !(last && last->Is("=~")))
                ChangeTopic(scan);
        }
        bool opens = token.Is("(") || token.Is("[") || token.Is("{");
        bool closes = token.Is(")") || token.Is("]") || token.Is("}");
        if (!opens && !closes)
            List(scan, token);
        if (token.Kind == TTokenKind::Word)
            ScanWord(scan, token);
        else if (scan.Header && token.Kind == TTokenKind::Variable && token.Text[0] == '$')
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

    void Remember(TStatementScan& scan, TToken token)
    {
        scan.Recent.push_back(std::move(token));
        if (scan.Recent.size() > 4)
            scan.Recent.pop_front();
    }

    // Keeps the tokens directly inside a foreach's ( ) or after a statement's
    // for, up to the few a walk of keys %db_def takes.
    void List(TStatementScan& scan, const TToken& token)
    {
        TDetail* header = scan.Open.empty() ? nullptr : DetailOf(scan, scan.Open.size() - 1);
        if (header && header->HeaderOf) {
            std::vector<TToken>& listed = header->Listed;
            if (listed.size() < 8)
                listed.push_back(token);
        } else if (scan.Open.empty() && scan.PostfixLoop && scan.PostfixList.size() < 8) {
            scan.PostfixList.push_back(token);
        }
    }

    void ScanWord(TStatementScan& scan, const TToken& word)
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
        if (scan.Header && IsOneOf(word.Text, { "my", "our", "state" }))
            return;
        scan.Header.reset();
        // These change $_ where it is bound to no other text.
        if (IsOneOf(word.Text, { "while", "until", "chomp", "chop", "given" }))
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

    void OpenBracket(TStatementScan& scan, const TToken& token)
    {
        List(scan, token);
        const TToken* last = Before(scan, 1);
        TOpen open;
        open.Bracket = token.Text[0];
        open.Line = token.Line;
        TDetail detail;
        bool inherits = InAliasedList(scan);
        if (token.Is("(")) {
            detail.HeaderOf = std::exchange(scan.Header, std::nullopt);
            bool call = last
                && (last->Kind == TTokenKind::Variable || last->Is("->") || last->Is(")") || last->Is("]")
                    || last->Is("}")
                    || (last->Kind == TTokenKind::Word
                        && !IsOneOf(last->Text,
                            { "if", "unless", "while", "until", "elsif", "and", "or", "not", "xor", "return",
                                "defined", "exists", "ref", "scalar", "length", "lc", "uc", "lcfirst", "ucfirst",
                                "join", "push", "unshift", "print", "printf", "sprintf", "warn", "die", "keys" })));
            open.Aliases = call || detail.HeaderOf.has_value() || inherits;
        } else if (token.Is("{") && last && last->Kind == TTokenKind::Word && token.Brace == TBrace::TermBlock
            && IsOneOf(last->Text, { "sort", "map", "grep" })) {
            detail.Binds = last->Text == "sort" ? std::vector<std::string> { "$a", "$b" }
                                                : std::vector<std::string> { "$_" };
        } else if (token.Is("{") && scan.Body) {
            detail.Binds = { scan.Body->Variable };
            detail.Known = true;
            detail.WalksKeys = scan.Body->WalksKeys;
        } else {
            // do and eval give their value as itself; subscripts, hashes and
            // arrays made anew, and other blocks, do not.
            open.Aliases = token.Brace == TBrace::TermBlock && last && (last->IsWord("do") || last->IsWord("eval"))
                && inherits;
        }
        scan.Body.reset();
        for (const std::string& variable : detail.Binds)
            scan.Binders[variable].push_back(scan.Open.size());
        scan.Open.push_back(open);
        if (detail.HeaderOf || !detail.Binds.empty())
            DetailFor(scan, scan.Open.size() - 1) = std::move(detail);
    }

    void CloseBracket(TStatementScan& scan, const TToken& token)
    {
        scan.Body.reset();
        if (scan.Open.empty() || ClosingOf(scan.Open.back().Bracket) != token.Text[0])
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
            && (Peek(2).Kind == TTokenKind::End || Peek(2).Is(")") || Peek(2).Is(";") || Peek(2).Is("}"));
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

    [[noreturn]] void FailUnknownKey(const TToken& read) const
    {
        // TRANSLATORS: %1 a Perl variable, as $db_def; keys %db_def is Perl and stays as it is.
        Fail(read, Substitute(_("code reads %1 here a level deep by a key that may name no column, and Perl then "
                                "adds that column: read it so only in a loop over keys %db_def"),
            { read.Text }));
    }

    // A use of a variable: true when it was one of those watched, and taken
    // with what follows it.
    bool ScanUse(TStatementScan& scan, const TToken& token)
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
            const TToken* last = Before(scan, 1);
            const TToken* earlier = Before(scan, 2);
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
    void ScanEntry(TStatementScan& scan, const TToken& variable)
    {
        scan.InEntry = true;
        std::vector<TToken> key = TakeGroup(scan);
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
        if (key.size() == 1 && key[0].Kind == TTokenKind::Variable && key[0].Text[0] == '$') {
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
    std::vector<TToken> TakeGroup(TStatementScan& scan)
    {
        size_t depth = scan.Open.size();
        Scan(scan, Take());
        std::vector<TToken> inside;
        size_t taken = 0;
        while (scan.Open.size() > depth) {
            TToken token = Take();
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
    std::optional<std::string> NameOfKey(const std::vector<TToken>& key) const
    {
        if (key.size() == 2 && key[0].Is("-") && key[1].Kind == TTokenKind::Word)
            return "-" + key[1].Text;
        if (key.size() != 1)
            return std::nullopt;
        switch (key[0].Kind) {
        case TTokenKind::Word:
            return key[0].Text;
        case TTokenKind::SingleQuoted:
            return SingleQuotedValue(key[0].Text);
        case TTokenKind::DoubleQuoted:
            return TDoubleQuotedReader(key[0].Text, FileName_, key[0].Line).Value();
        case TTokenKind::Number:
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
    void ReadByVariable(TStatementScan& scan, const std::string& key, const TToken& read)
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
    void ReadDelimiter(const TToken& name, bool glob)
    {
        if (glob && !Accept("\\"))
            // TRANSLATORS: %1 $db_delim, %2 what it is set to, quoted, or the end of the file.
            Fail(Peek(), Substitute(_("%1 is set to %2, which is code or no text"), { name.Text, Describe(Peek()) }));
        TToken value = Take();
        Delimiter_ = TDelimiter { ReadText(name, value), name.Line };
    }

    std::string ReadText(const TToken& name, const TToken& value) const
    {
        if (value.Kind == TTokenKind::SingleQuoted)
            return SingleQuotedValue(value.Text);
        if (value.Kind == TTokenKind::DoubleQuoted)
            return TDoubleQuotedReader(value.Text, FileName_, value.Line).Value();
        Fail(value, Substitute(_("%1 is set to %2, which is code or no text"), { name.Text, Describe(value) }));
    }

    // $db_url = 2; a number, or a text of digits, which Perl takes for one.
    void ReadIndex(const TToken& name, size_t index)
    {
        TToken value = Take();
        std::string sign;
        if (value.Is("-") || value.Is("+")) {
            sign = value.Text == "-" ? "-" : "";
            value = Take();
        }
        TIndexValue setting;
        setting.Line = name.Line;
        std::optional<TPerlNumber> number;
        if (value.Kind == TTokenKind::Number)
            number = ReadPerlNumber(value.Text);
        else if ((value.Kind == TTokenKind::SingleQuoted || value.Kind == TTokenKind::DoubleQuoted) && sign.empty()
            && !value.Text.empty() && std::all_of(value.Text.begin(), value.Text.end(), IsDigit))
            number = FloatingNumber(std::strtod(value.Text.c_str(), nullptr));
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
    void ReadColumns(const TToken& name)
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
        TToken nameToken = Peek();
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
        TToken token = Take();
        if (token.Kind == TTokenKind::Word && Peek().Is("=>"))
            return token.Text;
        if (token.Kind == TTokenKind::Word)
            FailColumn(token.Line,
                Substitute(_("its name %1 is a bare word before a comma, which Perl may read as a call: write %1 => or "
                             "quote it"),
                    { token.Text }),
                token);
        if (token.Kind == TTokenKind::Number)
            if (std::optional<TPerlNumber> number = ReadPerlNumber(token.Text))
                return number->Text;
        if (token.Kind == TTokenKind::SingleQuoted)
            return SingleQuotedValue(token.Text);
        if (token.Kind == TTokenKind::DoubleQuoted)
            return TDoubleQuotedReader(token.Text, FileName_, token.Line).Value();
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
        TToken token = Take();
        switch (token.Kind) {
        case TTokenKind::SingleQuoted:
            return { TScalar::TKind::Text, SingleQuotedValue(token.Text), {} };
        case TTokenKind::DoubleQuoted:
            return { TScalar::TKind::Text, TDoubleQuotedReader(token.Text, FileName_, token.Line).Value(), {} };
        case TTokenKind::Number:
            return NumberOf(line, field, token, "");
        case TTokenKind::Word:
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
        if ((token.Is("-") || token.Is("+")) && Peek().Kind == TTokenKind::Number)
            return NumberOf(line, field, Take(), token.Text == "-" ? "-" : "");
        if (token.Is("\\") && Peek().Kind == TTokenKind::Variable && Peek().Text[0] == '&')
            return { TScalar::TKind::Code, Take().Text.substr(1), {} };
        if (token.Kind == TTokenKind::Variable)
            FailColumn(line,
                // TRANSLATORS: %1 the name of a field, %2 a Perl variable.
                Substitute(_("its %1 %2 is code, which this reader does not run"), { _(field), token.Text }), token);
        // TRANSLATORS: %1 the name of a field, %2 what was found, quoted, or the end of the file.
        FailColumn(line, Substitute(_("expected its %1, found %2"), { _(field), Describe(token) }), token);
    }

    TScalar NumberOf(size_t line, const char* field, const TToken& token, std::string_view sign)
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
    std::deque<TToken> Ahead_;
    TSettings Settings_;
    size_t DefinitionLine_ = 0;
    std::optional<TDelimiter> Delimiter_;
};

// ---------------------------------------------------------------------------
// One record of them.

void CheckNamesDiffer(const std::vector<TColumn>& columns, std::string_view fileName)
{
    std::unordered_map<std::string_view, const TColumn*> byName;
    for (const TColumn& column : columns) {
        auto [known, added] = byName.emplace(column.Name, &column);
        if (!added)
            FailAt(fileName, column.Line,
                Substitute(_("the column %1 is defined twice, first at line %2"),
                    { column.Name, std::to_string(known->second->Line) }));
    }
}

// Sorted by position, the positions must be 0 to n-1.
void CheckPositions(const std::vector<TColumn>& columns, std::string_view fileName)
{
    if (columns.empty())
        Refuse(std::string(fileName) + ": " + _("no column definitions, such as ID => [0, 'numer', 5, 8, 1, '', '']"));
    for (size_t i = 0; i < columns.size(); ++i) {
        const TColumn& column = columns[i];
        if (i > 0 && column.Position == columns[i - 1].Position)
            FailAt(fileName, column.Line,
                Substitute(_("the columns %1 and %2 both have position %3"),
                    { columns[i - 1].Name, column.Name, std::to_string(column.Position) }));
        if (column.Position != static_cast<int>(i))
            Refuse(std::string(fileName) + ": "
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
            FailAt(fileName, line,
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
            FailAt(fileName, value->Line,
                // TRANSLATORS: %1 a variable of links.def, as $db_url, %2 its value, %3 the last column's position.
                Substitute(_("%1 is %2, which is no column's position: the columns run from 0 to %3"),
                    { std::string(IndexNames[i].Name), value->Text, std::to_string(columns.size() - 1) }));
        int position = static_cast<int>(*value->Position);
        for (size_t other = 0; other < i; ++other) {
            if (indexes[other] && indexes[other]->Position == position)
                FailAt(fileName, value->Line,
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
            FailAt(fileName, settings.Key->Line,
                // TRANSLATORS: %1 $db_key, %2 the name it gives.
                Substitute(_("%1 is '%2', which names no column of %db_def"),
                    { std::string(KeyName.Name), settings.Key->Name }));
        for (size_t i = 0; i < definition.Indexes_.size(); ++i) {
            const std::optional<TIndexSetting>& index = definition.Indexes_[i];
            if (index && index->Position == key->Position)
                FailAt(fileName, std::max(index->Line, settings.Key->Line),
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
