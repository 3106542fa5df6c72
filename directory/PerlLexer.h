#pragma once

// The tokens of Perl's source, as Perl's lexer reads them for the forms a
// settings file such as links.def holds: words, numbers, variables, symbols,
// and texts in every quoting form (so that a ; or # inside one is no code).
// Comments, blanks and POD go; a text may run over lines, and a CR before a
// line's LF is no part of it, as Perl drops it. A UTF-8 byte-order mark at
// the start is passed over, as Perl does; one of UTF-16 is refused. It stops
// at __END__ or __DATA__. Here-documents are refused, as their bodies would
// be read as code. It gives a quoted text as gathered, before its escapes
// (PerlQuotedText.h makes its value), and a number as written (PerlNumber.h
// reads it); it knows no statement.

#include "conversion/lines/DataLines.h"
#include "platform/ByteStream.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

enum class TPerlTokenKind {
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
enum class TPerlBrace {
    None,
    Block,     // of statements that a statement follows: if (...) {, sub name {, a bare block
    TermBlock, // of statements, itself a value: do {, eval {, sub {, map {, grep {, sort {
    Subscript, // $x{key}, $x[0]{key}, $x->{key}
    Deref,     // @{...}, ${...}, %{...}
    AnonHash,  // = { ... }
};

struct TPerlToken {
    TPerlTokenKind Kind = TPerlTokenKind::End;
    // A word or number as written; a quoted text between its delimiters,
    // with an escaped delimiter unescaped (as Perl gathers it before its
    // escapes); a variable with its sigil, "%db_def", "*db_delim", the name
    // of ${db_delim} without its braces; a symbol, "=>".
    std::string Text;
    size_t Line = 0;
    // Up to 20 bytes of its line from where it starts, for messages.
    std::string Near;
    // For { and }: what the brace opens or closes.
    TPerlBrace Brace = TPerlBrace::None;
    // s, tr or y: it changes the text it is bound to, $_ when bound to none.
    bool Substitutes = false;

    bool Is(std::string_view symbol) const { return Kind == TPerlTokenKind::Symbol && Text == symbol; }
    bool IsWord(std::string_view word) const { return Kind == TPerlTokenKind::Word && Text == word; }
    bool IsComma() const { return Is(",") || Is("=>"); }
    bool IsSymbolAmong(std::initializer_list<std::string_view> symbols) const;
    bool IsWordAmong(std::initializer_list<std::string_view> words) const;
};

// For messages: "'$db_def{ID}'", up to 20 bytes from where it starts, or
// the end of the file.
std::string Describe(const TPerlToken& token);

// A variable of the main package as links.def's own: $main::db_url and
// $::db_url are $db_url. Empty for what is no variable.
std::string CanonicalName(const TPerlToken& token);

// The delimiter that closes a text or group opened by `open`: ) for (, and
// likewise for [ { <; any other closes itself.
char ClosingDelimiterOf(char open);

class TPerlLexer {
public:
    // Refusals name `fileName`, which must outlive the lexer.
    TPerlLexer(TByteSource& source, std::string_view fileName);

    // TPerlTokenKind::End at the end of the code, and from then on. Throws
    // ESiteError ("directory/SiteError.h") naming the file and the line of
    // a text that does not end, a here-document or a byte-order mark of
    // UTF-16; otherwise what the source throws.
    TPerlToken Next();

private:
    bool AtLineEnd() const { return Position_ >= Line_.size(); }
    std::string NearHere() const;
    char At(size_t offset = 0) const
    {
        return Position_ + offset < Line_.size() ? Line_[Position_ + offset] : '\0';
    }

    bool ReadNextLine();
    void PassByteOrderMark();
    bool SkipBlanksAndComments();
    void SkipPod();
    void FollowStatements(TPerlToken& token);
    TPerlBrace OpenedBrace() const;
    TPerlToken Read();
    std::string TakeName();
    void ReadVariable(TPerlToken& token);
    bool ReadBracedName(TPerlToken& token);
    void ReadNumber(TPerlToken& token);
    void ReadSymbol(TPerlToken& token);
    bool StartsQuoting(const std::string& word);
    void ReadWordOrQuoting(TPerlToken& token);
    void ReadQuoted(TPerlToken& token, TPerlTokenKind kind);
    std::string DelimitedText(char open, size_t startLine);

    TDataLines Lines_;
    std::string_view FileName_;
    std::string Line_;
    size_t Position_ = 0;
    size_t LineNumber_ = 0;
    bool Ended_ = false;
    // At __END__ or __DATA__: what follows is no code.
    bool Stopped_ = false;
    TPerlToken Previous_;
    TPerlToken BeforePrevious_;
    // Whether a POD block may start on the next line.
    bool StatementMayStart_ = true;
    // What each brace open holds.
    std::vector<TPerlBrace> Braces_;
};
