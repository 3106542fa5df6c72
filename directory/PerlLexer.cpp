#include "directory/PerlLexer.h"

#include "directory/LinksDefRefusal.h"
#include "directory/PerlCharacters.h"
#include "platform/Translation.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSigil(char c)
{
    return c == '$' || c == '@' || c == '%' || c == '&' || c == '*';
}

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> texts)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}

bool TPerlToken::IsSymbolAmong(std::initializer_list<std::string_view> symbols) const
{
    return Kind == TPerlTokenKind::Symbol && IsOneOf(Text, symbols);
}

bool TPerlToken::IsWordAmong(std::initializer_list<std::string_view> words) const
{
    return Kind == TPerlTokenKind::Word && IsOneOf(Text, words);
}

std::string Describe(const TPerlToken& token)
{
    return token.Kind == TPerlTokenKind::End ? std::string(_("the end of the file")) : "'" + token.Near + "'";
}

std::string CanonicalName(const TPerlToken& token)
{
    if (token.Kind != TPerlTokenKind::Variable || token.Text.empty())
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

char ClosingDelimiterOf(char open)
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

TPerlLexer::TPerlLexer(TByteSource& source, std::string_view fileName)
    : Lines_(source)
    , FileName_(fileName)
{
}

TPerlToken TPerlLexer::Next()
{
    TPerlToken token = Read();
    FollowStatements(token);
    BeforePrevious_ = std::move(Previous_);
    Previous_ = token;
    return token;
}

std::string TPerlLexer::NearHere() const
{
    std::string near = Line_.substr(Position_, 20);
    while (!near.empty() && IsPerlBlank(near.back()))
        near.pop_back();
    return near;
}

bool TPerlLexer::ReadNextLine()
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

void TPerlLexer::PassByteOrderMark()
{
    if (Line_.starts_with("\xEF\xBB\xBF"))
        Line_.erase(0, 3);
    else if (Line_.starts_with("\xFF\xFE") || Line_.starts_with("\xFE\xFF"))
        RefuseLinksDefLine(FileName_, 1,
            _("the file starts with the byte-order mark of UTF-16 or UTF-32: Perl reads it as text of that "
              "encoding, where the directory's values are bytes: save it as UTF-8 or in the directory's code "
              "page"));
}

// False at the end of the file.
bool TPerlLexer::SkipBlanksAndComments()
{
    for (;;) {
        while (!AtLineEnd() && IsPerlBlank(At()))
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
void TPerlLexer::SkipPod()
{
    while (ReadNextLine()) {
        if (Line_.starts_with("=cut") && !(Line_.size() > 4 && IsAsciiLetter(Line_[4])))
            break;
    }
    Position_ = Line_.size();
}

// Where a statement may start next, as Perl's lexer knows it: after a ;,
// after the { of a block and after the } of one that is a statement.
void TPerlLexer::FollowStatements(TPerlToken& token)
{
    if (token.Is("{")) {
        token.Brace = OpenedBrace();
        Braces_.push_back(token.Brace);
        StatementMayStart_ = token.Brace == TPerlBrace::Block || token.Brace == TPerlBrace::TermBlock;
        return;
    }
    if (token.Is("}")) {
        if (!Braces_.empty()) {
            token.Brace = Braces_.back();
            Braces_.pop_back();
        }
        StatementMayStart_ = token.Brace == TPerlBrace::Block;
        return;
    }
    StatementMayStart_ = token.Kind == TPerlTokenKind::End || token.Is(";");
}

TPerlBrace TPerlLexer::OpenedBrace() const
{
    const TPerlToken& before = Previous_;
    switch (before.Kind) {
    case TPerlTokenKind::End:
        return TPerlBrace::Block;
    case TPerlTokenKind::Variable:
        return TPerlBrace::Subscript;
    case TPerlTokenKind::Word:
        if (before.IsWordAmong({ "do", "eval", "map", "grep", "sort", "sub" }))
            return TPerlBrace::TermBlock;
        if (BeforePrevious_.IsWord("sub")
            || before.IsWordAmong({ "else", "continue", "BEGIN", "END", "INIT", "CHECK", "UNITCHECK", "default" }))
            return TPerlBrace::Block;
        return TPerlBrace::AnonHash;
    case TPerlTokenKind::Symbol:
        if (before.Is(";") || before.Is(")"))
            return TPerlBrace::Block;
        if (before.Is("{"))
            return before.Brace == TPerlBrace::Block || before.Brace == TPerlBrace::TermBlock ? TPerlBrace::Block
                                                                                             : TPerlBrace::AnonHash;
        if (before.Is("}"))
            return before.Brace == TPerlBrace::Subscript ? TPerlBrace::Subscript
                : before.Brace == TPerlBrace::Block      ? TPerlBrace::Block
                                                         : TPerlBrace::AnonHash;
        if (before.Is("]") || before.Is("->"))
            return TPerlBrace::Subscript;
        if (before.IsSymbolAmong({ "$", "@", "%", "&", "*", "$#" }))
            return TPerlBrace::Deref;
        return TPerlBrace::AnonHash;
    default:
        return TPerlBrace::AnonHash;
    }
}

TPerlToken TPerlLexer::Read()
{
    if (Stopped_ || !SkipBlanksAndComments())
        return { TPerlTokenKind::End, "", LineNumber_, "" };
    StatementMayStart_ = false;
    TPerlToken token { TPerlTokenKind::Symbol, "", LineNumber_, NearHere() };
    char c = At();
    if (IsPerlWordStart(c))
        ReadWordOrQuoting(token);
    else if (IsAsciiDigit(c) || (c == '.' && IsAsciiDigit(At(1))))
        ReadNumber(token);
    else if (c == '\'' || c == '"' || c == '`')
        ReadQuoted(token, c == '\'' ? TPerlTokenKind::SingleQuoted
                : c == '"'          ? TPerlTokenKind::DoubleQuoted
                                    : TPerlTokenKind::OtherQuoted);
    else if (IsSigil(c) && (IsPerlWordStart(At(1)) || (At(1) == ':' && At(2) == ':')))
        ReadVariable(token);
    else if (IsSigil(c) && At(1) == '{' && ReadBracedName(token))
        return token;
    else
        ReadSymbol(token);
    return token;
}

std::string TPerlLexer::TakeName()
{
    size_t start = Position_;
    for (;;) {
        while (!AtLineEnd() && IsPerlWordPart(At()))
            ++Position_;
        if (At() != ':' || At(1) != ':')
            break;
        Position_ += 2;
    }
    return Line_.substr(start, Position_ - start);
}

void TPerlLexer::ReadVariable(TPerlToken& token)
{
    ++Position_;
    token.Kind = TPerlTokenKind::Variable;
    token.Text = token.Near.substr(0, 1) + TakeName();
}

// ${name}, %{ name }: the variable $name, %name, as Perl reads it.
bool TPerlLexer::ReadBracedName(TPerlToken& token)
{
    size_t start = Position_;
    Position_ += 2;
    while (At() == ' ' || At() == '\t')
        ++Position_;
    std::string name = IsPerlWordStart(At()) || (At() == ':' && At(1) == ':') ? TakeName() : "";
    while (At() == ' ' || At() == '\t')
        ++Position_;
    if (name.empty() || At() != '}') {
        Position_ = start;
        return false;
    }
    ++Position_;
    token.Kind = TPerlTokenKind::Variable;
    token.Text = Line_.substr(start, 1) + name;
    return true;
}

// Whole numbers with a base (0x1F, 0b101, 0o17, 017) end at their digits:
// Perl reads 01.5 as 01 . 5; decimal ones take a fraction and an exponent.
void TPerlLexer::ReadNumber(TPerlToken& token)
{
    size_t start = Position_;
    bool prefixed = At() == '0' && At(1) != '\0' && std::string_view("xXbBoO").find(At(1)) != std::string_view::npos;
    bool octal = At() == '0' && (IsAsciiDigit(At(1)) || At(1) == '_');
    auto takeDigits = [&] {
        while (!AtLineEnd() && (IsAsciiDigit(At()) || At() == '_' || (prefixed && IsPerlWordPart(At()))))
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
    bool signedExponent = (At(1) == '+' || At(1) == '-') && IsAsciiDigit(At(2));
    if (decimal && (At() == 'e' || At() == 'E') && (IsAsciiDigit(At(1)) || signedExponent)) {
        Position_ += signedExponent ? 2 : 1;
        takeDigits();
    }
    token.Kind = TPerlTokenKind::Number;
    token.Text = Line_.substr(start, Position_ - start);
}

void TPerlLexer::ReadSymbol(TPerlToken& token)
{
    char c = At();
    if (c == '<' && At(1) == '<' && (At(2) == '"' || At(2) == '\'' || At(2) == '~' || IsPerlWordStart(At(2))))
        RefuseLinksDefLine(FileName_, LineNumber_, _("a here-document, which this reader does not read"));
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
bool TPerlLexer::StartsQuoting(const std::string& word)
{
    constexpr std::array<std::string_view, 8> Forms { "q", "qq", "qw", "m", "qr", "s", "tr", "y" };
    if (std::find(Forms.begin(), Forms.end(), word) == Forms.end() || Previous_.Is("->"))
        return false;
    size_t after = Position_;
    while (after < Line_.size() && IsPerlBlank(Line_[after]))
        ++after;
    if (after >= Line_.size() || IsPerlWordPart(Line_[after]) || Line_[after] == '#')
        return false;
    if (std::string_view(Line_).substr(after, 2) == "=>")
        return false;
    if (Previous_.Is("{") && Line_[after] == '}')
        return false;
    Position_ = after;
    return true;
}

void TPerlLexer::ReadWordOrQuoting(TPerlToken& token)
{
    std::string word = TakeName();
    if (word == "__END__" || word == "__DATA__") {
        Stopped_ = true;
        token = { TPerlTokenKind::End, "", LineNumber_, "" };
        return;
    }
    if (!StartsQuoting(word)) {
        token.Kind = TPerlTokenKind::Word;
        token.Text = std::move(word);
        return;
    }
    token.Kind = word == "q" ? TPerlTokenKind::SingleQuoted
        : word == "qq"       ? TPerlTokenKind::DoubleQuoted
                             : TPerlTokenKind::OtherQuoted;
    char open = At();
    ++Position_;
    token.Text = DelimitedText(open, token.Line);
    token.Substitutes = word == "s" || word == "tr" || word == "y";
    if (!token.Substitutes)
        return;
    // The replacement: its own delimiters after a bracketed pattern, the
    // same one straight on otherwise.
    if (ClosingDelimiterOf(open) != open) {
        if (!SkipBlanksAndComments())
            RefuseLinksDefLine(FileName_, token.Line,
                // TRANSLATORS: %1 Perl's s, tr or y.
                Substitute(_("the %1 that starts here has no replacement"), { word }));
        open = At();
        ++Position_;
    }
    token.Text += DelimitedText(open, token.Line);
}

void TPerlLexer::ReadQuoted(TPerlToken& token, TPerlTokenKind kind)
{
    char open = At();
    ++Position_;
    token.Kind = kind;
    token.Text = DelimitedText(open, token.Line);
}

// The text up to the delimiter that closes `open`, the opening one just
// read; bracketing delimiters nest. A backslash before a delimiter is
// dropped, any other is kept, as Perl gathers a quoted text.
std::string TPerlLexer::DelimitedText(char open, size_t startLine)
{
    char close = ClosingDelimiterOf(open);
    int depth = 0;
    std::string text;
    for (;;) {
        if (AtLineEnd()) {
            if (!ReadNextLine())
                RefuseLinksDefLine(FileName_, startLine, _("the quoted text that starts here does not end"));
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
