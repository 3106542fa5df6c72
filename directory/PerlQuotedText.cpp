#include "directory/PerlQuotedText.h"

#include "directory/LinksDefRefusal.h"
#include "directory/PerlCharacters.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

// Single quotes know \\ and the delimiter; the lexer has taken the latter.
std::string PerlSingleQuotedValue(std::string_view text)
{
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\')
            ++i;
        value += text[i];
    }
    return value;
}

namespace {

bool IsHexDigit(char c)
{
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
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

// Reads the text once, building its value; a case or quoting escape in
// force is a level over the value from where it started, changed when it
// closes.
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

    [[noreturn]] void Fail(const std::string& what) const { RefuseLinksDefLine(FileName_, Line_, what); }

    // As Perl interpolates @name, @{, @$, @::, @- and @+ (and @'name, the
    // old package separator); any other @ is itself.
    bool StartsArray(size_t next) const
    {
        return next < Text_.size()
            && (IsPerlWordPart(Text_[next]) || std::string_view("{$:-+'").find(Text_[next]) != std::string_view::npos);
    }

    std::string VariableAt(size_t sigil) const
    {
        size_t end = sigil + 1;
        while (end < Text_.size() && IsPerlWordPart(Text_[end]))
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
                if (!IsPerlWordPart(c))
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
}

std::string PerlDoubleQuotedValue(std::string text, std::string_view fileName, size_t line)
{
    return TDoubleQuotedReader(std::move(text), fileName, line).Value();
}
