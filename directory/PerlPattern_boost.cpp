#include "directory/PerlPattern.h"
#include "platform/Translation.h"

// Windows' own character classes would follow the user's code page.
#define BOOST_REGEX_NO_W32
// The matcher's backtracking memory, in blocks of 4 KiB: 8 MiB, so that it
// never runs out before the step limit below, even for the 64-bit build's
// larger saved states (some 48 bytes a step at most). This file alone uses
// Boost.Regex, so the setting is the same for all its code.
#define BOOST_REGEX_MAX_BLOCKS 2048
#include <boost/regex.hpp>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <iterator>
#include <locale>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using TByteSet = std::bitset<256>;

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsOctalDigit(unsigned char c)
{
    return c >= '0' && c <= '7';
}

int HexValue(unsigned char c)
{
    if (IsAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

TByteSet Range(unsigned low, unsigned high)
{
    TByteSet set;
    for (unsigned c = low; c <= high; ++c)
        set.set(c);
    return set;
}

TByteSet Bytes(std::string_view bytes)
{
    TByteSet set;
    for (unsigned char c : bytes)
        set.set(c);
    return set;
}

TByteSet Digits() { return Range('0', '9'); }
TByteSet Letters() { return Range('A', 'Z') | Range('a', 'z'); }
TByteSet WordBytes() { return Letters() | Digits() | Bytes("_"); }
// Perl's \s since 5.18, vertical tab included.
TByteSet Blanks() { return Bytes(" \t\n\v\f\r"); }
// \h and \v keep their Unicode members below 256 even in a byte string.
TByteSet HorizontalBlanks() { return Bytes(" \t\xA0"); }
TByteSet VerticalBlanks() { return Bytes("\n\v\f\r\x85"); }
// What /x skips between the pieces of a pattern.
TByteSet PatternBlanks() { return Bytes(" \t\n\v\f\r\x85"); }

// Perl's case folding of a byte string: ASCII letters only.
TByteSet Folded(TByteSet set)
{
    for (unsigned c = 'A'; c <= 'Z'; ++c) {
        if (set[c] || set[c + 32]) {
            set.set(c);
            set.set(c + 32);
        }
    }
    return set;
}

// The bytes' classes as Perl sees a byte string: ASCII letters, digits and
// blanks, nothing above 127, whatever locale the program or its C library
// runs in, so that \b and the case of a backreference are the same on both
// builds. Only the simple masks are set: graph, print and alnum are unions
// of the others in some C libraries, and setting one of them would make
// every punctuation byte a letter.
class TAsciiCtype : public std::ctype<char> {
public:
    TAsciiCtype()
        : std::ctype<char>(Table().data())
    {
    }

private:
    static const std::array<mask, table_size>& Table()
    {
        static const std::array<mask, table_size> table = [] {
            std::array<mask, table_size> classes {};
            for (unsigned c = 0; c < 128; ++c) {
                mask& classOf = classes[c];
                if (IsAsciiDigit(c))
                    classOf |= digit | xdigit;
                if (c >= 'A' && c <= 'Z')
                    classOf |= upper | alpha;
                if (c >= 'a' && c <= 'z')
                    classOf |= lower | alpha;
                if (HexValue(c) >= 10)
                    classOf |= xdigit;
                if (Blanks()[c])
                    classOf |= space;
                if (c == ' ' || c == '\t')
                    classOf |= blank;
                if (c < 32 || c == 127)
                    classOf |= cntrl;
                if (c > 32 && c < 127 && !IsAsciiLetter(c) && !IsAsciiDigit(c))
                    classOf |= punct;
            }
            return classes;
        }();
        return table;
    }

    char do_toupper(char c) const override { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
    const char* do_toupper(char* first, const char* last) const override
    {
        for (; first != last; ++first)
            *first = do_toupper(*first);
        return last;
    }
    char do_tolower(char c) const override { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
    const char* do_tolower(char* first, const char* last) const override
    {
        for (; first != last; ++first)
            *first = do_tolower(*first);
        return last;
    }
};

const std::locale& AsciiLocale()
{
    static const std::locale locale(std::locale::classic(), new TAsciiCtype);
    return locale;
}

enum TModifier : unsigned {
    Caseless = 1 << 0,
    MultiLine = 1 << 1,
    DotAll = 1 << 2,
    Extended = 1 << 3,
    NoCapture = 1 << 4,
};

// Reads a pattern in Perl's syntax, as Perl 5.36 reads a byte string's
// pattern without modifiers, and writes the same pattern for Boost.Regex
// with nothing left for Boost to read its own way: every class, dot, case
// fold and anchor is spelled out as the bytes it matches, so that Boost's
// own notions (a line break that is also \r or \f, a $ that ignores a final
// line feed, \x escapes of signed chars, POSIX classes) never come in. What
// Boost is left with are groups, alternation, quantifiers, lookaround and
// backreferences, which it reads as Perl does. Refuses what Perl refuses,
// and also what Boost would match otherwise than Perl or not at all.
class TPatternTranslator {
public:
    explicit TPatternTranslator(std::string_view pattern)
        : Pattern_(pattern)
    {
    }

    std::string Translate()
    {
        for (;;) {
            SkipPatternBlanks();
            if (At_ == Pattern_.size())
                break;
            char c = Pattern_[At_++];
            bool afterLetterEscape = AfterLetterEscape_;
            AfterLetterEscape_ = false;
            switch (c) {
            case '|':
                Alternate();
                break;
            case '(':
                OpenGroup();
                break;
            case ')':
                CloseGroup();
                break;
            case '*':
                Quantify("*", 0, -1);
                break;
            case '+':
                Quantify("+", 1, -1);
                break;
            case '?':
                Quantify("?", 0, 1);
                break;
            case '{':
                if (!ReadBraceQuantifier()) {
                    // Perl reserves a brace after an escape such as \d for
                    // syntax of its own.
                    if (afterLetterEscape)
                        Fail(_("an unescaped { follows an escape"));
                    Literal('{');
                }
                break;
            case '[':
                Atom(ReadClass());
                break;
            case '.':
                Atom((Modifiers_ & DotAll) ? ~TByteSet() : ~Bytes("\n"));
                break;
            case '^':
                Assertion((Modifiers_ & MultiLine) ? "(?:\\A|(?<=\\x0a)(?!\\z))" : "\\A");
                break;
            case '$':
                Assertion((Modifiers_ & MultiLine) ? "(?=\\x0a|\\z)" : "(?=\\x0a?\\z)");
                break;
            case '\\':
                ReadEscape();
                break;
            default:
                Literal(static_cast<unsigned char>(c));
            }
        }
        if (!Groups_.empty())
            Fail(_("a group is not closed"));
        CheckReferences();
        return Out_;
    }

private:
    enum class EPiece { Nothing, Atom, Assertion, Quantified };
    enum class EGroup { Plain, Lookaround, Conditional, BranchReset };
    // What the pieces of an alternative so far can match: Boost repeats a
    // group that can match nothing through an assertion otherwise than Perl.
    struct TShape {
        bool Nullable = false;
        bool AlternativeNullable = true;
        bool HasAssertion = false;
    };

    struct TGroup {
        EGroup Kind;
        unsigned ModifiersOutside;
        int CapturesBefore;
        int MostCaptures;
        size_t Record;
        TShape ShapeOutside;
    };
    // Every group of the pattern, open or closed, with what the quantifier
    // after it allows.
    static constexpr size_t NoGroup = SIZE_MAX;
    struct TGroupRecord {
        size_t Parent;
        int Capture = 0;
        std::string Name;
        bool MaySkip = false;
        bool MayRepeat = false;
    };
    // A backreference or a condition on a group, by number or by name.
    struct TReference {
        int Capture;
        std::string Name;
        size_t At;
    };

    [[noreturn]] void Fail(const std::string& what) const { FailAt(what, At_); }

    [[noreturn]] static void FailAt(const std::string& what, size_t at)
    {
        // TRANSLATORS: %1 what is wrong in a Perl pattern, %2 where, counted in bytes from 0.
        throw std::invalid_argument(Substitute(_("%1 at byte %2"), { what, std::to_string(at) }));
    }

    bool AtEnd() const { return At_ >= Pattern_.size(); }
    unsigned char Peek(size_t ahead = 0) const
    {
        return At_ + ahead < Pattern_.size() ? static_cast<unsigned char>(Pattern_[At_ + ahead]) : 0;
    }
    bool Accept(char c)
    {
        if (AtEnd() || Pattern_[At_] != c)
            return false;
        ++At_;
        return true;
    }
    bool Accept(std::string_view text)
    {
        if (Pattern_.substr(At_, text.size()) != text)
            return false;
        At_ += text.size();
        return true;
    }

    void SkipPatternBlanks()
    {
        if (!(Modifiers_ & Extended))
            return;
        while (!AtEnd()) {
            if (PatternBlanks()[Peek()]) {
                ++At_;
            } else if (Peek() == '#') {
                size_t end = Pattern_.find('\n', At_);
                At_ = end == std::string_view::npos ? Pattern_.size() : end + 1;
            } else {
                return;
            }
        }
    }

    void WriteByte(unsigned char c)
    {
        if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
            Out_ += static_cast<char>(c);
            return;
        }
        // Two digits exactly: Boost reads \x41b as A and b, as Perl does.
        static constexpr char Hex[] = "0123456789abcdef";
        Out_ += "\\x";
        Out_ += Hex[c >> 4];
        Out_ += Hex[c & 15];
    }

    void WriteSet(const TByteSet& set)
    {
        if (set.none()) {
            Out_ += "[^\\x00-\\xff]";
            return;
        }
        if (set.count() == 1) {
            for (unsigned c = 0; c < 256; ++c)
                if (set[c])
                    WriteByte(static_cast<unsigned char>(c));
            return;
        }
        Out_ += '[';
        for (unsigned low = 0; low < 256; ++low) {
            if (!set[low])
                continue;
            unsigned high = low;
            while (high + 1 < 256 && set[high + 1])
                ++high;
            WriteByte(static_cast<unsigned char>(low));
            if (high > low + 1)
                Out_ += '-';
            if (high > low)
                WriteByte(static_cast<unsigned char>(high));
            low = high;
        }
        Out_ += ']';
    }

    void CommitPiece()
    {
        if (!HavePiece_)
            return;
        Shape_.AlternativeNullable = Shape_.AlternativeNullable && PieceNullable_;
        Shape_.HasAssertion = Shape_.HasAssertion || PieceHasAssertion_;
        HavePiece_ = false;
    }

    void BeginPiece(EPiece kind, bool nullable, bool hasAssertion)
    {
        CommitPiece();
        Last_ = kind;
        QuantifiedGroup_ = NoGroup;
        HavePiece_ = true;
        PieceNullable_ = nullable;
        PieceHasAssertion_ = hasAssertion;
    }

    void Atom(const TByteSet& set)
    {
        WriteSet(set);
        BeginPiece(EPiece::Atom, false, false);
    }

    void Literal(unsigned char c)
    {
        TByteSet set;
        set.set(c);
        Atom((Modifiers_ & Caseless) ? Folded(set) : set);
    }

    void Assertion(std::string_view boostText)
    {
        Out_ += boostText;
        BeginPiece(EPiece::Assertion, true, true);
    }

    // A maximum of -1 is no maximum.
    void Quantify(std::string_view boostText, long minimum, long maximum)
    {
        if (Last_ == EPiece::Nothing)
            Fail(_("a quantifier follows nothing"));
        if (Last_ == EPiece::Quantified)
            Fail(_("nested quantifiers"));
        // Perl takes them and repeats an empty match; Boost refuses them.
        if (Last_ == EPiece::Assertion)
            Fail(_("a quantifier on an assertion"));
        // Perl takes ^(?:(?=a)|a){2}$ for a, Boost does not.
        if (minimum >= 2 && PieceNullable_ && PieceHasAssertion_)
            Fail(_("a repeat of at least 2 on a group that an assertion lets match nothing is not supported"));
        PieceNullable_ = PieceNullable_ || minimum == 0;
        Out_ += boostText;
        SkipPatternBlanks();
        if (Accept('?'))
            Out_ += '?';
        else if (Accept('+'))
            Out_ += '+';
        Last_ = EPiece::Quantified;
        if (QuantifiedGroup_ != NoGroup) {
            Records_[QuantifiedGroup_].MaySkip = minimum == 0;
            Records_[QuantifiedGroup_].MayRepeat = maximum < 0 || maximum > 1;
        }
    }

    // Whether a { here opens a quantifier: \N{3} is three bytes other
    // than a line feed, \N{U+41} a named character.
    bool BraceQuantifierFollows() const
    {
        size_t at = At_ + 1;
        bool digits = false;
        while (at < Pattern_.size() && Pattern_[at] != '}') {
            char c = Pattern_[at++];
            if (IsAsciiDigit(static_cast<unsigned char>(c)))
                digits = true;
            else if (c != ' ' && c != '\t' && c != ',')
                return false;
        }
        return digits && at < Pattern_.size();
    }

    // Perl 5.36's {n}, {n,}, {n,m} and {,m}, blanks allowed inside; any
    // other brace is a literal one. Leaves the place unchanged if it is not
    // a quantifier.
    bool ReadBraceQuantifier()
    {
        size_t start = At_;
        auto skipBlanks = [&] {
            while (Peek() == ' ' || Peek() == '\t')
                ++At_;
        };
        auto readNumber = [&](std::string& digits) {
            while (IsAsciiDigit(Peek()))
                digits += static_cast<char>(Pattern_[At_++]);
        };
        std::string low, high;
        bool comma = false;
        skipBlanks();
        readNumber(low);
        skipBlanks();
        if (Accept(',')) {
            comma = true;
            skipBlanks();
            readNumber(high);
            skipBlanks();
        }
        if (!Accept('}') || (low.empty() && high.empty())) {
            At_ = start;
            return false;
        }
        // Perl reads a brace after nothing as a literal one.
        if (Last_ == EPiece::Nothing) {
            At_ = start;
            return false;
        }
        auto value = [&](const std::string& digits) {
            if (digits.size() > 1 && digits[0] == '0')
                Fail(_("invalid quantifier in {,}"));
            if (digits.size() > 5 || std::stoul(digits) > 65534)
                Fail(_("quantifier in {,} bigger than 65534"));
            return std::stoul(digits);
        };
        long minimum = low.empty() ? 0 : static_cast<long>(value(low));
        long maximum = comma ? -1 : minimum;
        std::string text = "{" + std::to_string(minimum);
        if (comma) {
            text += ",";
            if (!high.empty()) {
                maximum = static_cast<long>(value(high));
                // Perl takes it and never matches; a directory's file
                // holding it is a mistake worth a word.
                if (maximum < minimum)
                    Fail(_("a quantifier {n,m} with n > m can never match"));
                text += std::to_string(maximum);
            }
        }
        Quantify(text + "}", minimum, maximum);
        return true;
    }

    void Alternate()
    {
        Out_ += '|';
        CommitPiece();
        Shape_.Nullable = Shape_.Nullable || Shape_.AlternativeNullable;
        Shape_.AlternativeNullable = true;
        Last_ = EPiece::Nothing;
        if (!Groups_.empty() && Groups_.back().Kind == EGroup::BranchReset) {
            TGroup& group = Groups_.back();
            group.MostCaptures = std::max(group.MostCaptures, Captures_);
            Captures_ = group.CapturesBefore;
        }
    }

    void PushGroup(EGroup kind, std::string_view boostText, unsigned modifiersInside, int capture = 0,
        const std::string& name = {})
    {
        CommitPiece();
        Records_.push_back(TGroupRecord { Groups_.empty() ? NoGroup : Groups_.back().Record, capture, name });
        Groups_.push_back(TGroup { kind, Modifiers_, Captures_, Captures_, Records_.size() - 1, Shape_ });
        Shape_ = TShape {};
        Modifiers_ = modifiersInside;
        Out_ += boostText;
        Last_ = EPiece::Nothing;
    }

    bool InsideLookaround() const
    {
        for (const TGroup& group : Groups_)
            if (group.Kind == EGroup::Lookaround)
                return true;
        return false;
    }

    void CloseGroup()
    {
        if (Groups_.empty())
            Fail(_("unmatched )"));
        TGroup group = Groups_.back();
        Groups_.pop_back();
        if (group.Kind == EGroup::BranchReset)
            Captures_ = std::max(group.MostCaptures, Captures_);
        Modifiers_ = group.ModifiersOutside;
        Out_ += ')';
        CommitPiece();
        bool nullable = Shape_.Nullable || Shape_.AlternativeNullable || group.Kind == EGroup::Conditional;
        bool hasAssertion = Shape_.HasAssertion;
        Shape_ = group.ShapeOutside;
        if (group.Kind == EGroup::Lookaround)
            BeginPiece(EPiece::Assertion, true, true);
        else
            BeginPiece(EPiece::Atom, nullable, hasAssertion);
        QuantifiedGroup_ = group.Record;
    }

    bool Refers(const TReference& reference, const TGroupRecord& group) const
    {
        return reference.Name.empty() ? group.Capture == reference.Capture : group.Name == reference.Name;
    }

    void Refer(int capture, const std::string& name)
    {
        TReference reference { capture, name, At_ };
        // Perl reads what the group took in its last whole round, Boost
        // otherwise: ^(a\1?){4}$ takes ten a's in Perl only.
        for (const TGroup& group : Groups_)
            if (Refers(reference, Records_[group.Record]))
                Fail(_("a reference to a group from inside it is not supported"));
        References_.push_back(reference);
    }

    // Perl forgets what a group took in an earlier round of a repeat when a
    // later round skips the group, for some groups and not others; Boost
    // always keeps it. A reference to a group that a repeat can skip in a
    // later round is refused.
    void CheckReferences() const
    {
        for (const TReference& reference : References_) {
            for (const TGroupRecord& group : Records_) {
                if (!Refers(reference, group))
                    continue;
                bool skippable = false;
                for (size_t at = &group - Records_.data(); at != NoGroup; at = Records_[at].Parent) {
                    if (skippable && Records_[at].MayRepeat)
                        FailAt(_("a reference to a group that a round of a repeat may skip is not supported"),
                            reference.At);
                    skippable = skippable || Records_[at].MaySkip;
                }
            }
        }
    }

    std::string ReadName(char closing)
    {
        std::string name;
        if (IsAsciiLetter(Peek()) || Peek() == '_') {
            while (IsAsciiLetter(Peek()) || IsAsciiDigit(Peek()) || Peek() == '_')
                name += static_cast<char>(Pattern_[At_++]);
        }
        if (name.empty() || !Accept(closing))
            Fail(_("a group name must be a word that starts with a letter or _"));
        return name;
    }

    void OpenGroup()
    {
        if (Peek() == '*')
            Fail(_("(* verbs and alphabetic assertions are not supported"));
        if (!Accept('?')) {
            if (Modifiers_ & NoCapture) {
                PushGroup(EGroup::Plain, "(?:", Modifiers_);
            } else {
                ++Captures_;
                PushGroup(EGroup::Plain, "(", Modifiers_, Captures_);
            }
            return;
        }
        if (Accept('#')) {
            size_t end = Pattern_.find(')', At_);
            if (end == std::string_view::npos)
                Fail(_("a (?# comment is not closed"));
            At_ = end + 1;
            return;
        }
        if (Accept(':'))
            return PushGroup(EGroup::Plain, "(?:", Modifiers_);
        if (Accept('='))
            return PushGroup(EGroup::Lookaround, "(?=", Modifiers_);
        if (Accept('!'))
            return PushGroup(EGroup::Lookaround, "(?!", Modifiers_);
        if (Accept("<="))
            return PushGroup(EGroup::Lookaround, "(?<=", Modifiers_);
        if (Accept("<!"))
            return PushGroup(EGroup::Lookaround, "(?<!", Modifiers_);
        if (Accept('>'))
            return PushGroup(EGroup::Plain, "(?>", Modifiers_);
        if (Accept('|'))
            return PushGroup(EGroup::BranchReset, "(?|", Modifiers_);
        if (Accept('<') || Accept("P<"))
            return OpenNamedGroup(ReadName('>'));
        if (Accept('\''))
            return OpenNamedGroup(ReadName('\''));
        if (Accept("P=")) {
            NamedBackreference(ReadName(')'));
            return;
        }
        if (Accept('('))
            return OpenConditional();
        unsigned char c = Peek();
        if (c == 'R' || c == '&' || c == '+' || IsAsciiDigit(c) || (c == '-' && IsAsciiDigit(Peek(1)))
            || Pattern_.substr(At_, 2) == "P>")
            Fail(_("recursion into a group is not supported"));
        if (c == '{' || Pattern_.substr(At_, 2) == "?{")
            Fail(_("code in a pattern is not supported"));
        ReadModifiers();
    }

    void OpenNamedGroup(const std::string& name)
    {
        ++Captures_;
        PushGroup(EGroup::Plain, "(?<" + name + ">", Modifiers_, Captures_, name);
    }

    void OpenConditional()
    {
        if (IsAsciiDigit(Peek())) {
            std::string number;
            while (IsAsciiDigit(Peek()))
                number += static_cast<char>(Pattern_[At_++]);
            if (!Accept(')'))
                Fail(_("a condition (?(N) must close after its number"));
            Refer(std::stoi(number.substr(0, 6)), {});
            return PushGroup(EGroup::Conditional, "(?(" + number + ")", Modifiers_);
        }
        if (Peek() == '<' || Peek() == '\'') {
            std::string name = ReadName(Pattern_[At_++] == '<' ? '>' : '\'');
            if (!Accept(')'))
                Fail(_("a condition must close after its group's name"));
            Refer(0, name);
            return PushGroup(EGroup::Conditional, "(?(<" + name + ">)", Modifiers_);
        }
        for (std::string_view lookaround : { "?=", "?!", "?<=", "?<!" }) {
            if (Accept(lookaround)) {
                PushGroup(EGroup::Conditional, "(?", Modifiers_);
                PushGroup(EGroup::Lookaround, "(" + std::string(lookaround), Modifiers_);
                return;
            }
        }
        Fail(_("only a group's number, its name or a lookaround can be a condition"));
    }

    void ReadModifiers()
    {
        unsigned on = 0, off = 0;
        bool reset = Accept('^');
        bool negative = false;
        int extendedCount = 0;
        for (;;) {
            if (AtEnd())
                Fail(_("a group is not closed"));
            char c = Pattern_[At_++];
            unsigned modifier = 0;
            switch (c) {
            case 'i':
                modifier = Caseless;
                break;
            case 'm':
                modifier = MultiLine;
                break;
            case 's':
                modifier = DotAll;
                break;
            case 'x':
                modifier = Extended;
                if (!negative && ++extendedCount > 1)
                    Fail(_("(?xx) is not supported"));
                break;
            case 'n':
                modifier = NoCapture;
                break;
            case 'p':
            case 'o':
            case 'g':
            case 'c':
                // Perl accepts them here and ignores them.
                continue;
            case 'd':
                // The rules a byte string gets anyway.
                if (negative)
                    Fail(_("(?-d) is not a modifier"));
                continue;
            case 'a':
            case 'u':
            case 'l':
                Fail(Substitute(_("the character set modifier %1 is not supported"), { std::string(1, c) }));
            case '-':
                if (reset || negative)
                    Fail(_("a misplaced - among modifiers"));
                negative = true;
                continue;
            case ')':
            case ':': {
                unsigned inside = reset ? 0 : Modifiers_;
                inside = (inside | on) & ~off;
                if (c == ':') {
                    PushGroup(EGroup::Plain, "(?:", inside);
                } else {
                    CommitPiece();
                    Modifiers_ = inside;
                    Last_ = EPiece::Nothing;
                }
                return;
            }
            default:
                Fail(_("an unknown group or modifier"));
            }
            (negative ? off : on) |= modifier;
        }
    }

    void Backreference(const std::string& boostText)
    {
        if (Modifiers_ & Caseless)
            Out_ += "(?i:" + boostText + ")";
        else
            Out_ += boostText;
        // An empty capture makes it match nothing.
        BeginPiece(EPiece::Atom, true, false);
    }

    void NamedBackreference(const std::string& name)
    {
        Refer(0, name);
        Backreference("\\k<" + name + ">");
    }

    void NumberedBackreference(long number, bool relative)
    {
        if (relative) {
            number = Captures_ + 1 - number;
            if (number < 1)
                Fail(_("a relative reference to a group before the first"));
        }
        if (number < 1)
            Fail(_("a reference to group 0"));
        Refer(static_cast<int>(number), {});
        Backreference("\\g{" + std::to_string(number) + "}");
    }

    void ReadGroupReference()
    {
        bool braced = Accept('{');
        if (braced)
            while (Peek() == ' ' || Peek() == '\t')
                ++At_;
        bool relative = Accept('-');
        std::string digits;
        while (IsAsciiDigit(Peek()) && digits.size() < 6)
            digits += static_cast<char>(Pattern_[At_++]);
        if (!digits.empty()) {
            if (braced) {
                while (Peek() == ' ' || Peek() == '\t')
                    ++At_;
                if (!Accept('}'))
                    Fail(_("a \\g{ reference is not closed"));
            }
            return NumberedBackreference(std::stol(digits), relative);
        }
        if (!braced || relative)
            Fail(_("\\g must be followed by a group's number or {name}"));
        std::string name;
        if (IsAsciiLetter(Peek()) || Peek() == '_')
            while (IsAsciiLetter(Peek()) || IsAsciiDigit(Peek()) || Peek() == '_')
                name += static_cast<char>(Pattern_[At_++]);
        while (Peek() == ' ' || Peek() == '\t')
            ++At_;
        if (name.empty() || !Accept('}'))
            Fail(_("\\g must be followed by a group's number or {name}"));
        NamedBackreference(name);
    }

    void ReadNamedReference()
    {
        std::string name;
        if (Accept('<')) {
            name = ReadName('>');
        } else if (Accept('\'')) {
            name = ReadName('\'');
        } else if (Accept('{')) {
            while (Peek() == ' ' || Peek() == '\t')
                ++At_;
            if (IsAsciiLetter(Peek()) || Peek() == '_')
                while (IsAsciiLetter(Peek()) || IsAsciiDigit(Peek()) || Peek() == '_')
                    name += static_cast<char>(Pattern_[At_++]);
            while (Peek() == ' ' || Peek() == '\t')
                ++At_;
            if (name.empty() || !Accept('}'))
                Fail(_("\\k must be followed by <name>, 'name' or {name}"));
        } else {
            Fail(_("\\k must be followed by <name>, 'name' or {name}"));
        }
        NamedBackreference(name);
    }

    // The bytes of \x, \o and \c, which read the same inside a class and out.
    unsigned char ReadHex()
    {
        unsigned value = 0;
        if (Accept('{')) {
            size_t end = Pattern_.find('}', At_);
            if (end == std::string_view::npos)
                Fail(_("a \\x{ is not closed"));
            while (Peek() == ' ' || Peek() == '\t')
                ++At_;
            for (; At_ < end; ++At_) {
                if (Peek() == '_' && HexValue(Peek(1)) >= 0)
                    continue;
                if (HexValue(Peek()) < 0)
                    break;
                value = std::min(value * 16 + HexValue(Peek()), 0x10000u);
            }
            At_ = end + 1;
        } else {
            for (int digits = 0; digits < 2 && HexValue(Peek()) >= 0; ++digits)
                value = value * 16 + HexValue(Pattern_[At_++]);
        }
        return CheckByte(value);
    }

    unsigned char ReadBracedOctal()
    {
        if (!Accept('{'))
            Fail(_("\\o must be followed by {"));
        size_t end = Pattern_.find('}', At_);
        if (end == std::string_view::npos)
            Fail(_("a \\o{ is not closed"));
        if (end == At_)
            Fail(_("an empty \\o{}"));
        while (Peek() == ' ' || Peek() == '\t')
            ++At_;
        unsigned value = 0;
        for (; At_ < end; ++At_) {
            if (Peek() == '_' && IsOctalDigit(Peek(1)))
                continue;
            if (!IsOctalDigit(Peek()))
                break;
            value = std::min(value * 8 + (Peek() - '0'), 0x10000u);
        }
        At_ = end + 1;
        return CheckByte(value);
    }

    // Up to three octal digits, the first one read already.
    unsigned char ReadOctal(unsigned char first)
    {
        unsigned value = first - '0';
        for (int digits = 1; digits < 3 && IsOctalDigit(Peek()); ++digits)
            value = value * 8 + (Pattern_[At_++] - '0');
        return CheckByte(value);
    }

    unsigned char CheckByte(unsigned value)
    {
        // Perl would match such a pattern by Unicode rules, where \w and
        // case folding take in bytes above 127.
        if (value > 255)
            Fail(_("a code point above 255 is not supported"));
        return static_cast<unsigned char>(value);
    }

    unsigned char ReadControl()
    {
        if (AtEnd())
            Fail(_("\\c at the end of the pattern"));
        unsigned char c = Peek();
        if (c < 32 || c > 126 || c == '{')
            Fail(_("the byte after \\c must be printable ASCII other than {"));
        ++At_;
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 32);
        return static_cast<unsigned char>(c ^ 64);
    }

    // The class of \d \w \s \h \v and their negations, or nothing.
    std::optional<TByteSet> ClassEscape(unsigned char letter) const
    {
        switch (letter) {
        case 'd':
            return Digits();
        case 'D':
            return ~Digits();
        case 'w':
            return WordBytes();
        case 'W':
            return ~WordBytes();
        case 's':
            return Blanks();
        case 'S':
            return ~Blanks();
        case 'h':
            return HorizontalBlanks();
        case 'H':
            return ~HorizontalBlanks();
        case 'v':
            return VerticalBlanks();
        case 'V':
            return ~VerticalBlanks();
        default:
            return std::nullopt;
        }
    }

    // The byte of an escape that stands for one, or nothing.
    std::optional<unsigned char> ByteEscape(unsigned char letter)
    {
        switch (letter) {
        case 'a':
            return '\a';
        case 'e':
            return 0x1B;
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'x':
            return ReadHex();
        case 'o':
            return ReadBracedOctal();
        case 'c':
            return ReadControl();
        default:
            return std::nullopt;
        }
    }

    void RefuseUnicodeEscape(unsigned char letter)
    {
        if (letter == 'p' || letter == 'P' || letter == 'X')
            // TRANSLATORS: %1 the letter of an escape, as p for \p.
            Fail(Substitute(_("\\%1 matches by Unicode rules and is not supported"),
                { std::string(1, static_cast<char>(letter)) }));
        if (letter == 'C')
            Fail(_("\\C is not supported"));
        if (letter == 'N' && Peek() == '{' && !BraceQuantifierFollows())
            Fail(_("\\N{...} is not supported"));
    }

    void ReadEscape()
    {
        if (AtEnd())
            Fail(_("a trailing \\"));
        unsigned char c = static_cast<unsigned char>(Pattern_[At_++]);
        if (IsAsciiDigit(c)) {
            if (c == '0')
                return Literal(ReadOctal(c));
            // As Perl: \1 to \9 refer to a group; \10 and above do if as
            // many groups have opened before, and are octal otherwise when
            // they can be.
            size_t digitsEnd = At_;
            while (digitsEnd < Pattern_.size() && IsAsciiDigit(static_cast<unsigned char>(Pattern_[digitsEnd])))
                ++digitsEnd;
            std::string_view digits = Pattern_.substr(At_ - 1, std::min<size_t>(digitsEnd - At_ + 1, 6));
            long number = std::stol(std::string(digits));
            if (digits.size() == 1 || number <= Captures_ || !IsOctalDigit(c)) {
                At_ = digitsEnd;
                return NumberedBackreference(number, false);
            }
            return Literal(ReadOctal(c));
        }
        if (!IsAsciiLetter(c))
            return Literal(c);
        RefuseUnicodeEscape(c);
        if (c == 'x' || c == 'o' || c == 'c')
            return Literal(*ByteEscape(c));
        AfterLetterEscape_ = true;
        if (std::optional<unsigned char> byte = ByteEscape(c))
            return Literal(*byte);
        if (std::optional<TByteSet> set = ClassEscape(c))
            return Atom(*set);
        switch (c) {
        case 'N':
            return Atom(~Bytes("\n"));
        case 'R':
            Out_ += "(?>\\x0d\\x0a|[\\x0a-\\x0d\\x85])";
            BeginPiece(EPiece::Atom, false, false);
            return;
        case 'b':
        case 'B':
            if (Peek() == '{')
                Fail(_("\\b{...} matches by Unicode rules and is not supported"));
            return Assertion(c == 'b' ? "\\b" : "\\B");
        case 'A':
            return Assertion("\\A");
        case 'z':
            return Assertion("\\z");
        case 'Z':
            return Assertion("(?=\\x0a?\\z)");
        case 'G':
            return Assertion("\\G");
        case 'K':
            if (InsideLookaround())
                Fail(_("\\K is not permitted in a lookaround"));
            // It only moves where $& starts, which no verdict depends on.
            BeginPiece(EPiece::Assertion, true, false);
            return;
        case 'g':
            AfterLetterEscape_ = false;
            return ReadGroupReference();
        case 'k':
            AfterLetterEscape_ = false;
            return ReadNamedReference();
        default:
            // Perl passes an unknown letter through as itself, \Q \E \U \L
            // among them: those work only in a pattern's source, not in a
            // pattern read from a file.
            return Literal(c);
        }
    }

    // One element of a class: a byte that may start a range, or a set.
    struct TClassElement {
        std::optional<unsigned char> Byte;
        TByteSet Set;
    };

    TByteSet PosixClass(const std::string& name, bool negated) const
    {
        TByteSet set;
        if (name == "alpha")
            set = Letters();
        else if (name == "digit")
            set = Digits();
        else if (name == "alnum")
            set = Letters() | Digits();
        else if (name == "upper")
            set = (Modifiers_ & Caseless) ? Letters() : Range('A', 'Z');
        else if (name == "lower")
            set = (Modifiers_ & Caseless) ? Letters() : Range('a', 'z');
        else if (name == "punct")
            set = Range(33, 126) & ~(Letters() | Digits());
        else if (name == "space")
            set = Blanks();
        else if (name == "blank")
            set = Bytes(" \t");
        else if (name == "cntrl")
            set = Range(0, 31) | Bytes("\x7f");
        else if (name == "graph")
            set = Range(33, 126);
        else if (name == "print")
            set = Range(32, 126);
        else if (name == "xdigit")
            set = Digits() | Range('A', 'F') | Range('a', 'f');
        else if (name == "word")
            set = WordBytes();
        else if (name == "ascii")
            set = Range(0, 127);
        else
            Fail(Substitute(_("an unknown POSIX class [:%1:]"), { name }));
        return negated ? ~set : set;
    }

    // [:name:], [:^name:], and Perl's reserved [=x=] and [.x.], just after
    // the [ inside a class. Leaves the place unchanged if there is none.
    std::optional<TByteSet> ReadPosixClass()
    {
        unsigned char kind = Peek();
        if (kind != ':' && kind != '=' && kind != '.')
            return std::nullopt;
        size_t close = Pattern_.find(std::string { static_cast<char>(kind), ']' }, At_ + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        std::string_view inside = Pattern_.substr(At_ + 1, close - At_ - 1);
        if (kind != ':') {
            if (inside.find(']') != std::string_view::npos)
                return std::nullopt;
            Fail(_("POSIX syntax [= =] and [. .] is reserved"));
        }
        bool negated = !inside.empty() && inside[0] == '^';
        std::string_view name = inside.substr(negated ? 1 : 0);
        bool lowercase = !name.empty();
        for (char c : name)
            lowercase = lowercase && c >= 'a' && c <= 'z';
        // Perl reads a colon that opens no lowercase name as bytes of the class.
        if (!lowercase)
            return std::nullopt;
        At_ = close + 2;
        return PosixClass(std::string(name), negated);
    }

    TClassElement ReadClassElement()
    {
        unsigned char c = static_cast<unsigned char>(Pattern_[At_++]);
        if (c == '[') {
            if (std::optional<TByteSet> set = ReadPosixClass())
                return { std::nullopt, *set };
            return { c, {} };
        }
        if (c != '\\')
            return { c, {} };
        if (AtEnd())
            Fail(_("a [ is not closed"));
        unsigned char letter = static_cast<unsigned char>(Pattern_[At_++]);
        if (IsOctalDigit(letter))
            return { ReadOctal(letter), {} };
        if (!IsAsciiLetter(letter))
            return { letter, {} };
        if (letter == 'p' || letter == 'P')
            RefuseUnicodeEscape(letter);
        if (letter == 'N')
            Fail(_("\\N in a class"));
        if (letter == 'b')
            return { '\b', {} };
        if (std::optional<unsigned char> byte = ByteEscape(letter))
            return { *byte, {} };
        if (std::optional<TByteSet> set = ClassEscape(letter))
            return { std::nullopt, *set };
        return { letter, {} };
    }

    TByteSet ReadClass()
    {
        bool negated = Accept('^');
        TByteSet set;
        bool first = true;
        for (;;) {
            if (AtEnd())
                Fail(_("a [ is not closed"));
            if (Peek() == ']' && !first) {
                ++At_;
                break;
            }
            first = false;
            TClassElement element = ReadClassElement();
            if (!element.Byte) {
                set |= element.Set;
                // Perl takes a - after a class for itself, never as the start
                // of a range.
                if (Peek() == '-' && Peek(1) != ']' && At_ + 1 < Pattern_.size()) {
                    set.set('-');
                    ++At_;
                }
                continue;
            }
            if (Peek() != '-' || Peek(1) == ']' || At_ + 1 >= Pattern_.size()) {
                set.set(*element.Byte);
                continue;
            }
            ++At_;
            TClassElement high = ReadClassElement();
            if (!high.Byte) {
                // Perl takes a range to a class as its three parts.
                set.set(*element.Byte);
                set.set('-');
                set |= high.Set;
                continue;
            }
            if (*high.Byte < *element.Byte)
                Fail(_("an invalid [] range"));
            set |= Range(*element.Byte, *high.Byte);
        }
        if (Modifiers_ & Caseless)
            set = Folded(set);
        return negated ? ~set : set;
    }

    std::string_view Pattern_;
    size_t At_ = 0;
    std::string Out_;
    unsigned Modifiers_ = 0;
    EPiece Last_ = EPiece::Nothing;
    bool AfterLetterEscape_ = false;
    int Captures_ = 0;
    std::vector<TGroup> Groups_;
    std::vector<TGroupRecord> Records_;
    std::vector<TReference> References_;
    size_t QuantifiedGroup_ = NoGroup;
    TShape Shape_;
    bool HavePiece_ = false;
    bool PieceNullable_ = false;
    bool PieceHasAssertion_ = false;
};

// Boost's message up to where it goes on to quote the expression or to
// advise on refactoring it.
std::string WithoutBoostsAdvice(const std::string& message)
{
    size_t end = message.find("  ");
    return end == std::string::npos ? message : message.substr(0, end);
}

using TTraits = boost::regex_traits<char, boost::cpp_regex_traits<char>>;
using TExpression = boost::basic_regex<char, TTraits>;

// The steps a value may take. A step costs 1 to 9 ns on the machine
// measured, in both builds: about a millisecond at most per value. Patterns
// that read each byte once or twice take 2 to 5 steps a byte, so that only
// patterns that try the same bytes over and over reach the limit, which
// Perl, memoising such tries, would answer at once.
constexpr int64_t StepLimit = 100'000;

struct EStepsSpent {
};

struct TStepBudget {
    int64_t Left;
    bool Spent = false;

    void Take()
    {
        if (--Left >= 0 || Spent)
            return;
        // Once only: the matcher reads on while it unwinds from the throw.
        Spent = true;
        throw EStepsSpent {};
    }
};

// A pointer into the value that spends a step of the budget on every byte
// read, every comparison of places and every place saved, the things the
// matcher does in each state it tries.
class TCountingIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TCountingIterator() = default;
    TCountingIterator(const char* place, TStepBudget* budget)
        : Place_(place)
        , Budget_(budget)
    {
    }
    TCountingIterator(const TCountingIterator& other)
        : Place_(other.Place_)
        , Budget_(other.Budget_)
    {
        if (Budget_)
            Budget_->Take();
    }
    TCountingIterator& operator=(const TCountingIterator& other)
    {
        Place_ = other.Place_;
        Budget_ = other.Budget_;
        if (Budget_)
            Budget_->Take();
        return *this;
    }

    reference operator*() const
    {
        Budget_->Take();
        return *Place_;
    }
    reference operator[](difference_type offset) const
    {
        Budget_->Take();
        return Place_[offset];
    }
    TCountingIterator& operator++()
    {
        ++Place_;
        return *this;
    }
    TCountingIterator operator++(int)
    {
        TCountingIterator before = *this;
        ++Place_;
        return before;
    }
    TCountingIterator& operator--()
    {
        --Place_;
        return *this;
    }
    TCountingIterator operator--(int)
    {
        TCountingIterator before = *this;
        --Place_;
        return before;
    }
    TCountingIterator& operator+=(difference_type offset)
    {
        Place_ += offset;
        return *this;
    }
    TCountingIterator& operator-=(difference_type offset)
    {
        Place_ -= offset;
        return *this;
    }
    // What a random-access iterator offers, though this Boost uses only some.
    [[maybe_unused]] friend TCountingIterator operator+(TCountingIterator it, difference_type offset)
    {
        return it += offset;
    }
    [[maybe_unused]] friend TCountingIterator operator+(difference_type offset, TCountingIterator it)
    {
        return it += offset;
    }
    [[maybe_unused]] friend TCountingIterator operator-(TCountingIterator it, difference_type offset)
    {
        return it -= offset;
    }
    friend difference_type operator-(const TCountingIterator& a, const TCountingIterator& b)
    {
        return a.Place_ - b.Place_;
    }
    friend bool operator==(const TCountingIterator& a, const TCountingIterator& b)
    {
        a.Budget_->Take();
        return a.Place_ == b.Place_;
    }
    [[maybe_unused]] friend auto operator<=>(const TCountingIterator& a, const TCountingIterator& b)
    {
        a.Budget_->Take();
        return a.Place_ <=> b.Place_;
    }

private:
    const char* Place_ = nullptr;
    TStepBudget* Budget_ = nullptr;
};

}

struct TPerlPattern::TCompiled {
    std::string Pattern;
    TExpression Expression;
};

TPerlPattern::TPerlPattern(const std::string& pattern)
    : Compiled_(std::make_unique<TCompiled>())
{
    Compiled_->Pattern = pattern;
    std::string translated = TPatternTranslator(pattern).Translate();
    Compiled_->Expression.imbue(AsciiLocale());
    try {
        Compiled_->Expression.assign(translated, boost::regex_constants::perl);
    } catch (const boost::regex_error& error) {
        // Boost's message quotes and places its error in the rewritten
        // pattern, which the directory's administrator never wrote.
        throw std::invalid_argument(WithoutBoostsAdvice(error.what()));
    }
}

TPerlPattern::~TPerlPattern() = default;
TPerlPattern::TPerlPattern(TPerlPattern&&) noexcept = default;
TPerlPattern& TPerlPattern::operator=(TPerlPattern&&) noexcept = default;

bool TPerlPattern::Matches(std::string_view value) const
{
    TStepBudget budget { StepLimit };
    TCountingIterator first(value.data(), &budget);
    TCountingIterator last(value.data() + value.size(), &budget);
    auto givenUp = [&](const std::string& why) {
        return std::runtime_error(
            // TRANSLATORS: %1 a Perl pattern, %2 why its matcher gave up.
            Substitute(_("the pattern '%1' gave up on this value: %2"), { Compiled_->Pattern, why }));
    };
    try {
        // With a place for the match, as without one Boost takes any match
        // and so repeats lazily: a greedy repeat that an assertion follows
        // would try the assertion after every byte.
        boost::match_results<TCountingIterator> match;
        return boost::regex_search(first, last, match, Compiled_->Expression, boost::match_default);
    } catch (const EStepsSpent&) {
        throw givenUp(Substitute(_("it takes more than %1 steps"), { std::to_string(StepLimit) }));
    } catch (const boost::regex_error& error) {
        throw givenUp(WithoutBoostsAdvice(error.what()));
    }
}
