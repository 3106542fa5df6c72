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

struct TToken {
    TTokenKind Kind = TTokenKind::End;
    // A word or number as written; a quoted text between its delimiters,
    // with an escaped delimiter unescaped (as Perl gathers it before its
    // escapes); a variable with its sigil, "%db_def"; a symbol, "=>".
    std::string Text;
    size_t Line = 0;
    // Up to 20 bytes of its line from where it starts, for messages.
    std::string Near;

    bool Is(std::string_view symbol) const { return Kind == TTokenKind::Symbol && Text == symbol; }
    bool IsComma() const { return Is(",") || Is("=>"); }
};

std::string Describe(const TToken& token)
{
    return token.Kind == TTokenKind::End ? std::string(_("the end of the file")) : "'" + token.Near + "'";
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

// Reads the file's code as Perl's lexer does for the forms a settings file
// holds: words, numbers, variables, symbols, and texts in every quoting form
// (so that a ; or # inside one is no code). Comments and blanks go; a text
// may run over lines. It stops at __END__ or __DATA__. Here-documents are
// refused, as their bodies would be read as code.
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
        Line_.assign(line);
        Position_ = 0;
        ++LineNumber_;
        return true;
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
        }
    }

    TToken Read()
    {
        if (Stopped_ || !SkipBlanksAndComments())
            return { TTokenKind::End, "", LineNumber_, "" };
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
        else if ((c == '$' || c == '@' || c == '%' || c == '&') && (IsWordStart(At(1)) || (At(1) == ':' && At(2) == ':')))
            ReadVariable(token);
        else
            ReadSymbol(token);
        return token;
    }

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
        if (word != "s" && word != "tr" && word != "y")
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

// Reads links.def statement by statement: %db_def = (...) gives the
// columns, $db_delim = '...' the delimiter; other statements are passed
// over whole, whatever they hold, unless they name %db_def or $db_delim,
// which would be code changing them.
class TDefinitionReader {
public:
    TDefinitionReader(TByteSource& source, std::string_view fileName)
        : Lexer_(source, fileName)
        , FileName_(fileName)
    {
    }

    std::vector<TColumn> Read()
    {
        while (Peek().Kind != TTokenKind::End)
            ReadStatement();
        if (Delimiter_ && Delimiter_->Text != "|")
            FailAt(FileName_, Delimiter_->Line,
                Substitute(_("the records' delimiter $db_delim is '%1', and records are written with '|' only"),
                    { Delimiter_->Text }));
        return std::move(Columns_);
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

    // How links.def must set the setting that `token` names; none when it
    // names neither.
    static std::optional<std::string_view> SettingNamed(const TToken& token)
    {
        if (token.Kind != TTokenKind::Variable)
            return std::nullopt;
        std::string_view name = std::string_view(token.Text).substr(1);
        for (std::string_view package : { "main::", "::" })
            if (name.starts_with(package))
                name.remove_prefix(package.size());
        if (name == "db_def")
            return "%db_def = (...);";
        if (token.Text[0] == '$' && name == "db_delim")
            return "$db_delim = '|';";
        return std::nullopt;
    }

    void ReadStatement()
    {
        if (Accept(";"))
            return;
        const TToken& first = Peek();
        bool assigns = first.Kind == TTokenKind::Variable && Peek(1).Is("=");
        if (assigns && first.Text == "%db_def") {
            TToken name = Take();
            Take();
            ReadColumns(name);
            EndStatement(name);
        } else if (assigns && first.Text == "$db_delim") {
            TToken name = Take();
            Take();
            ReadDelimiter(name);
            EndStatement(name);
        } else {
            SkipStatement();
        }
    }

    void EndStatement(const TToken& name)
    {
        if (Peek().Kind != TTokenKind::End && !Accept(";"))
            Fail(Peek(),
                // TRANSLATORS: %1 %db_def or $db_delim, %2 what follows it, quoted, or the end of the file.
                Substitute(_("more follows the setting of %1: %2, which is code"), { name.Text, Describe(Peek()) }));
    }

    // Up to its ; or, for a block (sub, if, BEGIN ...), its closing brace.
    void SkipStatement()
    {
        bool block = Peek().Kind == TTokenKind::Word || Peek().Is("{");
        std::vector<TToken> open;
        for (;;) {
            TToken token = Take();
            if (token.Kind == TTokenKind::End && !open.empty())
                Fail(open.back(),
                    // TRANSLATORS: %1 a bracket, (, [ or {.
                    Substitute(_("the %1 here is never closed, which Perl refuses"), { open.back().Text }));
            if (token.Kind == TTokenKind::End || (open.empty() && token.Is(";")))
                return;
            if (std::optional<std::string_view> setting = SettingNamed(token))
                // TRANSLATORS: %1 %db_def or $db_delim, %2 the statement that sets it.
                Fail(token, Substitute(_("code uses %1 here, which this reader does not run: set it only as %2"),
                    { token.Text, *setting }));
            bool closesBlock = token.Is("}") && open.size() == 1;
            TrackBrackets(token, open);
            if (closesBlock && block && !Peek().Is(";") && !ContinuesBlock(Peek()))
                return;
        }
    }

    void TrackBrackets(const TToken& token, std::vector<TToken>& open) const
    {
        if (token.Is("(") || token.Is("[") || token.Is("{")) {
            open.push_back(token);
            return;
        }
        if (!token.Is(")") && !token.Is("]") && !token.Is("}"))
            return;
        if (open.empty() || ClosingOf(open.back().Text[0]) != token.Text[0])
            // TRANSLATORS: %1 a bracket, ), ] or }.
            Fail(token, Substitute(_("this %1 closes nothing opened before it, which Perl refuses"), { token.Text }));
        open.pop_back();
    }

    static bool ContinuesBlock(const TToken& next)
    {
        return next.Kind == TTokenKind::Word && (next.Text == "elsif" || next.Text == "else" || next.Text == "continue");
    }

    void ReadDelimiter(const TToken& name)
    {
        TToken value = Take();
        std::string text;
        if (value.Kind == TTokenKind::SingleQuoted)
            text = SingleQuotedValue(value.Text);
        else if (value.Kind == TTokenKind::DoubleQuoted)
            text = TDoubleQuotedReader(value.Text, FileName_, value.Line).Value();
        else
            // TRANSLATORS: %1 $db_delim, %2 what it is set to, quoted, or the end of the file.
            Fail(value, Substitute(_("%1 is set to %2, which is code or no text"), { name.Text, Describe(value) }));
        Delimiter_ = TDelimiter { std::move(text), name.Line };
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
        Columns_.push_back(ColumnOf(line, std::move(name), fields));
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
    std::vector<TColumn> Columns_;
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

}

TLinksDef TLinksDef::Read(TByteSource& source, std::string_view fileName)
{
    TLinksDef definition;
    definition.FileName_ = fileName;
    definition.Columns_ = TDefinitionReader(source, fileName).Read();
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
