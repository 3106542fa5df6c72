#pragma once

// The classes of bytes by which Perl reads the source of links.def: blanks
// between tokens, the ASCII letters, digits and underscore of a word, and
// the digits of a number. Nothing here knows a token.

inline bool IsPerlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\n';
}

inline bool IsPerlWordStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

inline bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsPerlWordPart(char c)
{
    return IsPerlWordStart(c) || IsAsciiDigit(c);
}
