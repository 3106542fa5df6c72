#include "directory/PerlPattern.h"
#include "platform/Translation.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The backtracking a value may take before the matcher gives up: PCRE2's own
// default, some 0.1 s here. Enough for a realistic rule such as ^(\w+\s?)+$
// on a title of four words that ends in punctuation (166,080 steps for
// "Welcome to my homepage!"), which tries each split of each word.
constexpr uint32_t MatchLimit = 10'000'000;
// Where the matcher that follows every way through the pattern at once can
// answer, backtracking is given this many steps first: most values answer
// within them, faster than by the other.
constexpr uint32_t StepsBeforeTheOtherMatcher = 100'000;
// The room, in ints, of that matcher: some thousand ways at each byte.
constexpr size_t WaysThroughThePattern = 20'000;
// The memory that nested backtracking points may take for one value. Each
// costs one frame, whose size follows the number of groups; the limit on
// their number is computed with the frame of a 64-bit build, the larger, so
// that it is the same number on both builds and binds before the memory.
constexpr size_t BacktrackingBytes = 16 << 20;
constexpr size_t FrameOf64BitBuild(uint32_t captures)
{
    return 128 + 16 * size_t { captures };
}
// PCRE2's own default, set here so that both builds have it whatever their
// configuration.
constexpr uint32_t ParenthesesNestingLimit = 250;

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Whether `c` is one of `bytes`, the end of the pattern (0) never.
bool IsOneOf(unsigned char c, std::string_view bytes)
{
    return c != 0 && bytes.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsUpperName(std::string_view name)
{
    for (unsigned char c : name) {
        if (!(c >= 'A' && c <= 'Z') && c != '_')
            return false;
    }
    return !name.empty();
}

// Letters whose escape Perl's regular expressions do not know, and so take
// for the letter itself (with a warning), where PCRE2 refuses them or reads
// them otherwise: \Q and \E among them, which quote only in Perl's double
// quotes, never in the value of a variable. Inside a class Perl knows fewer.
constexpr std::string_view LettersPassedThrough = "ijlmquyEFIJLMOQTUY";
constexpr std::string_view LettersPassedThroughInAClass = "gijklmquyzABCEFGIJKLMOQRTUXYZ";
// The escapes that stand for a set of bytes inside a class, next to which
// Perl takes a - for itself.
constexpr std::string_view ClassSetLetters = "dDwWsShHvVpP";

[[noreturn]] void Refuse(const std::string& what, size_t at)
{
    // TRANSLATORS: %1 what is wrong in a Perl pattern, %2 where, counted in bytes from 0.
    throw std::invalid_argument(Substitute(_("%1 at byte %2"), { what, std::to_string(at) }));
}

// A Perl pattern spelled for PCRE2, where the two read one text otherwise;
// everything else reaches PCRE2 as written. It knows the lexical shape of a
// pattern (escapes, classes, group openers, quantifiers, comments), not its
// meaning: groups, backreferences and the matching itself are PCRE2's.
class TPcre2Spelling {
public:
    explicit TPcre2Spelling(std::string_view perl)
        : Perl_(perl)
    {
    }

    // Throws std::invalid_argument for what Perl refuses and PCRE2 would
    // take, or would read as something else.
    std::string Spell()
    {
        RefuseStartOptions();
        while (!AtEnd()) {
            bool afterLetterEscape = std::exchange(AfterLetterEscape_, false);
            unsigned char c = Peek();
            const size_t itemAt = Out_.size();
            if (Extended_ && IsPatternBlank(c)) {
                Copy(1);
                AfterLetterEscape_ = afterLetterEscape;
                continue;
            }
            if (Extended_ && c == '#') {
                size_t end = Perl_.find('\n', At_);
                Copy((end == std::string_view::npos ? Perl_.size() : end) - At_);
                continue;
            }
            switch (c) {
            case '\\':
                Escape();
                break;
            case '[':
                Class();
                Before_ = EBefore::Item;
                break;
            case '(':
                if (Rest().starts_with("(?#")) {
                    // A comment: what a quantifier after it repeats is what
                    // came before it.
                    size_t end = Perl_.find(')', At_);
                    Copy(end == std::string_view::npos ? Rest().size() : end + 1 - At_);
                    continue;
                }
                Open();
                break;
            case ')':
                Copy(1);
                Before_ = EBefore::Item;
                if (!Groups_.empty()) {
                    Extended_ = Groups_.back().ExtendedOutside;
                    ItemAt_ = Groups_.back().OpenedAt;
                    Groups_.pop_back();
                    continue;
                }
                break;
            case '|':
                Copy(1);
                Before_ = EBefore::Nothing;
                break;
            case '^':
            case '$':
                Assertion(1);
                break;
            case '*':
            case '+':
            case '?':
                Quantifier(std::string(1, static_cast<char>(c)), 1, c == '?');
                break;
            case '{':
                Brace(afterLetterEscape);
                break;
            default:
                Copy(1);
                Before_ = EBefore::Item;
            }
            if (Before_ == EBefore::Item || Before_ == EBefore::Assertion)
                ItemAt_ = itemAt;
        }
        return Out_;
    }

    // Where a byte of the spelling came from in Perl's pattern, to place
    // PCRE2's errors in the pattern the directory's administrator wrote.
    size_t PerlOffset(size_t spellingOffset) const
    {
        return spellingOffset < From_.size() ? From_[spellingOffset] : Perl_.size();
    }

private:
    // What a quantifier would repeat, as Perl sees it.
    enum class EBefore {
        Nothing, // the start of the pattern, of a group or of an alternative
        Assertion, // ^ $ \b \B \A \z \Z \G \K, which PCRE2 takes no quantifier on
        Quantifier,
        Item,
    };

    struct TCurly {
        std::string Minimum;
        std::optional<std::string> Maximum; // none for {n}; empty for {n,}
        size_t Length;
    };

    std::string_view Perl_;
    size_t At_ = 0;
    std::string Out_;
    std::vector<size_t> From_;
    EBefore Before_ = EBefore::Nothing;
    // Where the last item that a quantifier may repeat starts in the
    // spelling.
    size_t ItemAt_ = 0;
    bool AfterLetterEscape_ = false;
    bool Extended_ = false;
    struct TGroup {
        bool ExtendedOutside; // whether /x held before it
        size_t OpenedAt;
    };
    std::vector<TGroup> Groups_;

    bool AtEnd() const { return At_ >= Perl_.size(); }
    unsigned char Peek(size_t ahead = 0) const
    {
        return At_ + ahead < Perl_.size() ? static_cast<unsigned char>(Perl_[At_ + ahead]) : 0;
    }
    std::string_view Rest() const { return Perl_.substr(At_); }

    // What /x skips between the pieces of a pattern: Perl's pattern blanks
    // of a byte string, the same as PCRE2's outside UTF.
    static bool IsPatternBlank(unsigned char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85;
    }

    void Copy(size_t length)
    {
        length = std::min(length, Perl_.size() - At_);
        Out_.append(Perl_.substr(At_, length));
        for (size_t i = 0; i < length; ++i)
            From_.push_back(At_ + i);
        At_ += length;
    }
    // Writes `text` for the next `length` bytes of Perl's pattern.
    void Write(std::string_view text, size_t length)
    {
        Out_.append(text);
        From_.insert(From_.end(), text.size(), At_);
        At_ += length;
    }

    void RefuseStartOptions()
    {
        // PCRE2 reads (*CR), (*UCP), (*LIMIT_MATCH=1) and the like at the
        // start of a pattern as settings of the whole match; for Perl they are
        // verbs it does not know. Its own verbs are Perl's too.
        if (!Rest().starts_with("(*"))
            return;
        size_t end = Perl_.find(')');
        if (end == std::string_view::npos)
            return;
        std::string_view name = Perl_.substr(2, end - 2);
        name = name.substr(0, name.find_first_of("=:"));
        if (!IsUpperName(name))
            return;
        for (std::string_view verb : { "ACCEPT", "COMMIT", "F", "FAIL", "MARK", "PRUNE", "SKIP", "THEN" }) {
            if (name == verb)
                return;
        }
        // TRANSLATORS: %1 a word in (*...) at the start of a Perl pattern.
        Refuse(Substitute(_("unknown verb (*%1)"), { name }), 0);
    }

    void Assertion(size_t length)
    {
        Copy(length);
        Before_ = EBefore::Assertion;
    }

    // The last item between `before` and `after`.
    void WrapItem(std::string_view before, std::string_view after)
    {
        Out_.insert(ItemAt_, before);
        From_.insert(From_.begin() + static_cast<ptrdiff_t>(ItemAt_), before.size(), From_[ItemAt_]);
        Write(after, 0);
    }

    // Perl repeats an assertion (^* matches anywhere, \b+ at a boundary);
    // PCRE2 repeats it only in a group.
    void GroupAnAssertion()
    {
        if (Before_ == EBefore::Assertion)
            WrapItem("(?:", ")");
    }

    // `text`, PCRE2's spelling of the quantifier of `length` bytes here, and
    // the + or ? after it.
    void Quantifier(const std::string& text, size_t length, bool bounded)
    {
        if (Before_ == EBefore::Assertion && !bounded && Out_.substr(ItemAt_) == "\\K")
            Refuse(_("\\K repeated without bound matches nothing many times"), At_);
        GroupAnAssertion();
        Write(text, length);
        if (Peek() == '?' || Peek() == '+')
            Copy(1);
        Before_ = EBefore::Quantifier;
    }

    // Perl's braces of a quantifier, with blanks (space or tab) beside the
    // braces and the comma since 5.34, and {,n} for {0,n}; none where the
    // braces hold something else, which are text.
    std::optional<TCurly> ReadCurly(size_t ahead = 0) const
    {
        const size_t open = At_ + ahead;
        size_t at = open + 1;
        auto skipBlanks = [&] {
            while (at < Perl_.size() && (Perl_[at] == ' ' || Perl_[at] == '\t'))
                ++at;
        };
        auto number = [&] {
            size_t first = at;
            while (at < Perl_.size() && IsAsciiDigit(Perl_[at]))
                ++at;
            return std::string(Perl_.substr(first, at - first));
        };
        TCurly curly;
        skipBlanks();
        curly.Minimum = number();
        skipBlanks();
        if (at < Perl_.size() && Perl_[at] == ',') {
            ++at;
            skipBlanks();
            curly.Maximum = number();
            skipBlanks();
        }
        if (at >= Perl_.size() || Perl_[at] != '}')
            return std::nullopt;
        if (curly.Minimum.empty() && curly.Maximum.value_or("").empty())
            return std::nullopt;
        curly.Length = at + 1 - open;
        return curly;
    }

    void Brace(bool afterLetterEscape)
    {
        std::optional<TCurly> curly = ReadCurly();
        if (!curly) {
            // Perl keeps a { after such an escape for escapes to come.
            if (afterLetterEscape)
                Refuse(_("an unescaped { follows an escape"), At_);
            Copy(1);
            Before_ = EBefore::Item;
            return;
        }
        if (Before_ == EBefore::Nothing) {
            // Perl's text, PCRE2's error.
            Write("\\{", 1);
            Before_ = EBefore::Item;
            return;
        }
        for (const std::string& number : { curly->Minimum, curly->Maximum.value_or("") }) {
            if (number.size() > 1 && number[0] == '0')
                Refuse(_("invalid quantifier in {,}"), At_);
            if (number.size() > 5 || (!number.empty() && std::stoul(number) > 65534))
                Refuse(_("quantifier in {,} bigger than 65534"), At_);
        }
        const unsigned long minimum = curly->Minimum.empty() ? 0 : std::stoul(curly->Minimum);
        const std::optional<unsigned long> maximum = !curly->Maximum ? std::optional(minimum)
            : curly->Maximum->empty()                               ? std::nullopt
                                                                    : std::optional(std::stoul(*curly->Maximum));
        // Both spelt as a group that fails at once: PCRE2 10.42 skips a group
        // repeated {0} by its first alternative alone and may take what
        // follows for the next, so that (?:a|\A){0}b finds b at the start only.
        if (maximum && minimum > *maximum) {
            // For Perl a repeat that never matches, and nothing to repeat
            // again; PCRE2 refuses it.
            WrapItem("(?:(*FAIL)", ")");
            Write("", curly->Length);
            Before_ = EBefore::Nothing;
            return;
        }
        if (maximum == 0ul) {
            WrapItem("(?:(*FAIL)", ")");
            Before_ = EBefore::Item;
            Quantifier("?", curly->Length, true);
            return;
        }
        std::string text = "{" + (curly->Minimum.empty() ? std::string("0") : curly->Minimum);
        if (curly->Maximum)
            text += "," + *curly->Maximum;
        Quantifier(text + "}", curly->Length, !curly->Maximum || !curly->Maximum->empty());
    }

    // From a { after \x \o \g \k or \N: the braces without the blanks that
    // Perl allows beside them since 5.34 and PCRE2 10.42 does not.
    void CopyBraced()
    {
        size_t close = Perl_.find('}', At_);
        if (Peek() != '{' || close == std::string_view::npos)
            return;
        std::string_view inside = Perl_.substr(At_ + 1, close - At_ - 1);
        size_t first = inside.find_first_not_of(" \t");
        size_t last = inside.find_last_not_of(" \t");
        inside = first == std::string_view::npos ? std::string_view {} : inside.substr(first, last - first + 1);
        Write("{" + std::string(inside) + "}", close + 1 - At_);
    }

    // \N{U+41} is PCRE2's in UTF only; \x{41} is the same byte.
    bool UnicodeNamedByNumber()
    {
        size_t close = Perl_.find('}', At_);
        if (!Rest().starts_with("\\N{") || close == std::string_view::npos)
            return false;
        std::string_view inside = Perl_.substr(At_ + 3, close - At_ - 3);
        size_t first = inside.find_first_not_of(" \t");
        if (first == std::string_view::npos || inside.substr(first, 2) != "U+")
            return false;
        std::string_view number = inside.substr(first + 2);
        number = number.substr(0, number.find_last_not_of(" \t") + 1);
        Write("\\x{" + std::string(number) + "}", close + 1 - At_);
        return true;
    }

    void Escape()
    {
        unsigned char letter = Peek(1);
        Before_ = EBefore::Item;
        if (IsOneOf(letter, LettersPassedThrough)) {
            Write(std::string(1, static_cast<char>(letter)), 2);
            AfterLetterEscape_ = true;
            return;
        }
        switch (letter) {
        case 'b':
        case 'B':
            // \b{wb} and its kind are Unicode's boundaries.
            if (Peek(2) == '{')
                Refuse(_("\\b{...} and \\B{...} are not supported"), At_);
            [[fallthrough]];
        case 'K':
        case 'A':
        case 'z':
        case 'Z':
        case 'G':
            Assertion(2);
            AfterLetterEscape_ = true;
            return;
        case 'N':
            if (UnicodeNamedByNumber())
                return;
            // \N{2} is \N twice; other braces name a character.
            if (Peek(2) == '{' && !ReadCurly(2))
                Refuse(_("\\N{...} by a Unicode name is not supported"), At_);
            Copy(2);
            return;
        case 'g':
            // PCRE2's calls of a group, and unterminated for Perl.
            if (Peek(2) == '<' || Peek(2) == '\'')
                Refuse(_("\\g is not followed by a number or by a name in braces"), At_);
            Copy(2);
            if (Peek() == '{')
                CopyBraced();
            else
                CopyWhile("-", 1, "0123456789", SIZE_MAX);
            return;
        case 'k':
            Copy(2);
            if (Peek() == '{')
                CopyBraced();
            else if (Peek() == '<' || Peek() == '\'')
                CopyThrough(Peek() == '<' ? '>' : '\'');
            return;
        case 'x':
            Copy(2);
            if (Peek() == '{')
                CopyBraced();
            else
                CopyWhile("", 0, "0123456789abcdefABCDEF", 2);
            return;
        case 'o':
            Copy(2);
            CopyBraced();
            return;
        case 'p':
        case 'P':
            Copy(2);
            if (Peek() == '{')
                CopyThrough('}');
            else
                Copy(1);
            return;
        case 'c':
            Copy(3);
            return;
        case '0':
            // Octal: \0 and up to two digits more.
            Copy(2);
            CopyWhile("", 0, "01234567", 2);
            return;
        default:
            Copy(2);
            // A backreference or octal, by the digits that follow.
            if (IsAsciiDigit(letter))
                CopyWhile("", 0, "0123456789", 2);
            AfterLetterEscape_ = IsAsciiLetter(letter);
        }
    }

    // Up to `most` of `bytes`, after at most `leadLength` bytes of `lead`.
    void CopyWhile(std::string_view lead, size_t leadLength, std::string_view bytes, size_t most)
    {
        if (leadLength > 0 && IsOneOf(Peek(), lead))
            Copy(1);
        for (size_t copied = 0; copied < most && IsOneOf(Peek(), bytes); ++copied)
            Copy(1);
    }

    void CopyThrough(char close)
    {
        size_t end = Perl_.find(close, At_ + 1);
        Copy(end == std::string_view::npos ? Rest().size() : end + 1 - At_);
    }

    void Open()
    {
        std::string_view rest = Rest();
        for (std::string_view pcre2Only : { "(?C", "(?*", "(*napla:", "(*naplb:", "(*non_atomic_", "(?(VERSION" }) {
            if (rest.starts_with(pcre2Only))
                // TRANSLATORS: %1 the start of a group that Perl does not know.
                Refuse(Substitute(_("the group %1... is not Perl's"), { pcre2Only }), At_);
        }
        Before_ = EBefore::Nothing;
        if (rest.starts_with("(*")) {
            // A verb, or a group of Perl 5.28's written words, (*pla:...).
            size_t end = rest.find_first_of(":)");
            const bool written = end != std::string_view::npos && end > 2 && rest[end] == ':';
            if (written && !IsUpperName(rest.substr(2, end - 2))) {
                OpenGroup(end + 1, Extended_);
                return;
            }
            end = rest.find(')');
            Copy(end == std::string_view::npos ? rest.size() : end + 1);
            Before_ = EBefore::Item;
            return;
        }
        if (!rest.starts_with("(?")) {
            OpenGroup(1, Extended_);
            return;
        }
        unsigned char kind = rest.size() > 2 ? static_cast<unsigned char>(rest[2]) : 0;
        switch (kind) {
        case ':':
        case '=':
        case '!':
        case '>':
        case '|':
            OpenGroup(3, Extended_);
            return;
        case '<':
            if (rest.size() > 3 && (rest[3] == '=' || rest[3] == '!')) {
                OpenGroup(4, Extended_);
                return;
            }
            OpenGroup(std::min(rest.find('>'), rest.size() - 1) + 1, Extended_);
            return;
        case '\'':
            OpenGroup(std::min(rest.find('\'', 3), rest.size() - 1) + 1, Extended_);
            return;
        case '(':
            // A condition: on an assertion, which is a group of its own, or
            // on a group, a name or a recursion, written up to its ).
            if (rest.size() > 3 && rest[3] == '?')
                OpenGroup(2, Extended_);
            else
                OpenGroup(std::min(rest.find(')'), rest.size() - 1) + 1, Extended_);
            return;
        case 'P':
            if (rest.size() > 3 && rest[3] == '<') {
                OpenGroup(std::min(rest.find('>'), rest.size() - 1) + 1, Extended_);
                return;
            }
            break;
        default:
            if (OptionSetting())
                return;
        }
        // A call of a group or a backreference, (?1) (?&name) (?P=name): one
        // item, written up to its ).
        size_t end = rest.find(')');
        Copy(end == std::string_view::npos ? rest.size() : end + 1);
        Before_ = EBefore::Item;
    }

    void OpenGroup(size_t openerLength, bool extendedInside)
    {
        Groups_.push_back({ Extended_, Out_.size() });
        Extended_ = extendedInside;
        Copy(openerLength);
        Before_ = EBefore::Nothing;
    }

    // (?x) and (?-x:...) and their kind: only /x matters here, for what it
    // skips. False where the group is not one.
    bool OptionSetting()
    {
        constexpr std::string_view PerlOptionLetters = "adilmnpsux";
        std::string_view rest = Rest();
        size_t at = 2;
        bool extended = Extended_;
        bool on = true;
        if (at < rest.size() && rest[at] == '^') {
            extended = false;
            ++at;
        }
        for (; at < rest.size(); ++at) {
            char c = rest[at];
            if (c == '-')
                on = false;
            else if (c == 'x')
                extended = on;
            else if (PerlOptionLetters.find(c) == std::string_view::npos)
                break;
        }
        if (at >= rest.size() || (rest[at] != ')' && rest[at] != ':'))
            return false;
        if (rest[at] == ':') {
            OpenGroup(at + 1, extended);
            return true;
        }
        Copy(at + 1);
        Extended_ = extended;
        Before_ = EBefore::Nothing;
        return true;
    }

    // What an element of a class is, for the - after it or before it.
    enum class EElement { None, Byte, Set, RangeEnd };

    void Class()
    {
        Copy(1);
        if (Peek() == '^')
            Copy(1);
        EElement before = EElement::None;
        if (Peek() == ']') {
            Copy(1);
            before = EElement::Byte;
        } else if (Peek() == ':' || Peek() == '.' || Peek() == '=') {
            // For Perl [:alpha:] is a class of its bytes; PCRE2 refuses it
            // as a POSIX class outside a class.
            Write(std::string("\\") + static_cast<char>(Peek()), 1);
            before = EElement::Byte;
        }
        bool inRange = false;
        while (!AtEnd() && Peek() != ']') {
            EElement element;
            if (Peek() == '-' && before != EElement::None && Peek(1) != ']'
                && (before == EElement::Set || before == EElement::RangeEnd || SetFollows(1))) {
                // Perl takes a - beside a set of bytes for itself, with a
                // warning; PCRE2 refuses the range.
                Write("\\-", 1);
                element = EElement::Byte;
            } else if (Peek() == '-' && before == EElement::Byte && Peek(1) != ']') {
                Copy(1);
                inRange = true;
                continue;
            } else {
                element = ClassElement();
            }
            before = inRange && element == EElement::Byte ? EElement::RangeEnd : element;
            inRange = false;
        }
        Copy(1);
    }

    // Whether a set of bytes starts `ahead` bytes on: a class escape such as
    // \d, or a POSIX class.
    bool SetFollows(size_t ahead) const
    {
        if (Peek(ahead) == '\\')
            return IsOneOf(Peek(ahead + 1), ClassSetLetters);
        return Peek(ahead) == '[' && Peek(ahead + 1) == ':' && PosixClassLength(At_ + ahead) > 0;
    }

    // The length of a POSIX class [:name:] or [:^name:] at `at`, or 0.
    size_t PosixClassLength(size_t at) const
    {
        std::string_view rest = Perl_.substr(at);
        if (!rest.starts_with("[:"))
            return 0;
        size_t i = rest.size() > 2 && rest[2] == '^' ? 3 : 2;
        while (i < rest.size() && IsAsciiLetter(static_cast<unsigned char>(rest[i])))
            ++i;
        return rest.substr(i).starts_with(":]") ? i + 2 : 0;
    }

    EElement ClassElement()
    {
        if (size_t length = PosixClassLength(At_)) {
            Copy(length);
            return EElement::Set;
        }
        if (Peek() != '\\') {
            Copy(1);
            return EElement::Byte;
        }
        unsigned char letter = Peek(1);
        if (IsOneOf(letter, LettersPassedThroughInAClass)) {
            Write(std::string(1, static_cast<char>(letter)), 2);
            return EElement::Byte;
        }
        if (IsOneOf(letter, ClassSetLetters)) {
            Copy(2);
            if (letter == 'p' || letter == 'P') {
                size_t close = Perl_.find('}', At_);
                Copy(Peek() == '{' && close != std::string_view::npos ? close + 1 - At_ : 1);
            }
            return EElement::Set;
        }
        if (letter == 'N' && UnicodeNamedByNumber())
            return EElement::Byte;
        if (letter == 'x' || letter == 'o') {
            Copy(2);
            if (Peek() == '{')
                CopyBraced();
            else if (letter == 'x')
                CopyWhile("", 0, "0123456789abcdefABCDEF", 2);
            return EElement::Byte;
        }
        Copy(letter == 'c' ? 3 : 2);
        if (IsAsciiDigit(letter))
            CopyWhile("", 0, "01234567", 2);
        return EElement::Byte;
    }
};

struct TCodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct TMatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct TCompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct TMatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

std::string Pcre2Message(int error)
{
    PCRE2_UCHAR text[256];
    if (pcre2_get_error_message(error, text, sizeof text) < 0)
        return "PCRE2 error " + std::to_string(error);
    return reinterpret_cast<const char*>(text);
}

// Whether PCRE2's other matcher, which follows every way through the
// pattern at once and so never backtracks, answers as Perl does: where the
// pattern has no backreference (that matcher refuses them), no atomic group
// and no possessive repeat (it locks in their longest match where Perl
// locks in the first), no \K and no verb. Looked for in the spelt text
// without telling a class or an escape apart: a stray "++" in a class only
// leaves a pattern without the second try.
bool AnsweredWithoutBacktracking(std::string_view spelt, const pcre2_code* code)
{
    uint32_t backreferences = 0;
    pcre2_pattern_info(code, PCRE2_INFO_BACKREFMAX, &backreferences);
    if (backreferences > 0)
        return false;
    for (std::string_view sign : { "(?>", "(*", "\\K", "++", "*+", "?+", "}+" }) {
        if (spelt.find(sign) != std::string_view::npos)
            return false;
    }
    return true;
}

}

struct TPerlPattern::TCompiled {
    std::string Pattern;
    std::unique_ptr<pcre2_code, TCodeDeleter> Code;
    std::unique_ptr<pcre2_match_context, TMatchContextDeleter> Limits;
    // The first try's, where the other matcher can answer.
    std::unique_ptr<pcre2_match_context, TMatchContextDeleter> FirstLimits;
    uint32_t DepthLimit = 0;
};

namespace {

// The other matcher's answer, where backtracking gave up: it takes each byte
// once for all the ways through the pattern, as Perl, remembering what it
// has tried, answers such values at once. Empty when it cannot answer
// either (its room for the ways through runs out).
std::optional<bool> AnswerWithoutBacktracking(
    const pcre2_code* code, pcre2_match_context* limits, std::string_view value)
{
    std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(pcre2_match_data_create(1, nullptr));
    std::vector<int> ways(WaysThroughThePattern);
    int result = pcre2_dfa_match(code, reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0, 0, data.get(),
        limits, ways.data(), ways.size());
    if (result >= 0)
        return true;
    if (result == PCRE2_ERROR_NOMATCH)
        return false;
    return std::nullopt;
}

}

TPerlPattern::TPerlPattern(const std::string& pattern)
    : Compiled_(std::make_unique<TCompiled>())
{
    Compiled_->Pattern = pattern;
    TPcre2Spelling spelling(pattern);
    std::string spelt = spelling.Spell();

    std::unique_ptr<pcre2_compile_context, TCompileContextDeleter> context(pcre2_compile_context_create(nullptr));
    // Perl's line break is a line feed alone, and its \R any of Unicode's
    // below 256; set here as both builds' defaults may differ.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    pcre2_set_bsr(context.get(), PCRE2_BSR_UNICODE);
    pcre2_set_parens_nest_limit(context.get(), ParenthesesNestingLimit);
    // Bytes, not UTF-8 nor Unicode's classes: the value's encoding is the
    // directory's, and Perl reads a byte string by ASCII's rules. Perl lets
    // groups share a name; it no longer knows \C. Two of PCRE2 10.42's
    // shortcuts are left out, as they misjudge some patterns: a repeat made
    // possessive where what follows can still take a byte of it (.*\R on
    // "a\rb", \W+ before (?:a)?+\N on "\r\r "), and the shortest value a
    // match needs, which it counts too long for a backreference inside its
    // own group ((x|\1?)\s on "a\r"); the matcher is at most some 15% slower
    // so.
    const uint32_t options = PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C | PCRE2_DUPNAMES
        | PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    Compiled_->Code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(spelt.data()), spelt.size(), options, &error,
        &errorOffset, context.get()));
    if (!Compiled_->Code)
        Refuse(Pcre2Message(error), spelling.PerlOffset(errorOffset));

    uint32_t captures = 0;
    size_t frameSize = 0;
    pcre2_pattern_info(Compiled_->Code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    pcre2_pattern_info(Compiled_->Code.get(), PCRE2_INFO_FRAMESIZE, &frameSize);
    Compiled_->DepthLimit = static_cast<uint32_t>(BacktrackingBytes / FrameOf64BitBuild(captures));
    Compiled_->Limits.reset(pcre2_match_context_create(nullptr));
    pcre2_set_match_limit(Compiled_->Limits.get(), MatchLimit);
    pcre2_set_depth_limit(Compiled_->Limits.get(), Compiled_->DepthLimit);
    // In KiB, room for every frame the depth allows, so that the depth, the
    // same on both builds, is what gives up first.
    size_t heapKiB = ((size_t { Compiled_->DepthLimit } + 2) * frameSize + 1023) / 1024 + 1;
    pcre2_set_heap_limit(Compiled_->Limits.get(), static_cast<uint32_t>(heapKiB));
    if (AnsweredWithoutBacktracking(spelt, Compiled_->Code.get())) {
        Compiled_->FirstLimits.reset(pcre2_match_context_copy(Compiled_->Limits.get()));
        pcre2_set_match_limit(Compiled_->FirstLimits.get(), StepsBeforeTheOtherMatcher);
    }
}

TPerlPattern::~TPerlPattern() = default;
TPerlPattern::TPerlPattern(TPerlPattern&&) noexcept = default;
TPerlPattern& TPerlPattern::operator=(TPerlPattern&&) noexcept = default;

bool TPerlPattern::Matches(std::string_view value) const
{
    // One pair of offsets, as only whether it matches is asked; the frames
    // of backtracking go with it, so nothing is kept between values.
    std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(pcre2_match_data_create(1, nullptr));
    auto backtrack = [&](pcre2_match_context* limits) {
        return pcre2_match(Compiled_->Code.get(), reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0, 0,
            data.get(), limits);
    };
    int result = PCRE2_ERROR_MATCHLIMIT;
    if (Compiled_->FirstLimits) {
        result = backtrack(Compiled_->FirstLimits.get());
        if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT) {
            if (std::optional<bool> answer
                = AnswerWithoutBacktracking(Compiled_->Code.get(), Compiled_->Limits.get(), value))
                return *answer;
            result = backtrack(Compiled_->Limits.get());
        }
    } else {
        result = backtrack(Compiled_->Limits.get());
    }
    if (result >= 0)
        return true;
    if (result == PCRE2_ERROR_NOMATCH)
        return false;
    std::string why;
    if (result == PCRE2_ERROR_MATCHLIMIT)
        why = Substitute(_("it takes more than %1 steps"), { std::to_string(MatchLimit) });
    else if (result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT)
        why = Substitute(
            _("it holds more than %1 points to go back to at once"), { std::to_string(Compiled_->DepthLimit) });
    else
        why = Pcre2Message(result);
    // TRANSLATORS: %1 a Perl pattern, %2 why its matcher gave up.
    throw std::runtime_error(Substitute(_("the pattern '%1' gave up on this value: %2"), { Compiled_->Pattern, why }));
}
