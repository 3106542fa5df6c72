#pragma once

// Numbers as Perl reads them and prints them back: from the text of a
// number token (TPerlLexer), or from a text of digits Perl takes for a
// number. A sign is no part of a number here: in Perl's source a minus
// before one is an operator, which the caller applies.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TPerlNumber {
    double Value = 0;
    bool IsWhole = false;
    int64_t Whole = 0; // when IsWhole and it fits
    std::string Text; // as Perl prints it: 8 for 010, 1000 for 1_000, 1.5 for 1.50
};

// A number as written in Perl's source: decimal with underscores anywhere,
// 0x, 0b, 0o and a leading 0 for octal, a fraction, an exponent. None for
// what Perl refuses (08, 0x) or reads otherwise (hexadecimal fractions).
std::optional<TPerlNumber> ReadPerlNumber(std::string_view written);

// A text of decimal digits, as '010', taken for a number: in a text a
// leading 0 is no octal, so '010' is 10.
TPerlNumber PerlNumberOfDigits(std::string_view digits);
