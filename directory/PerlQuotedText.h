#pragma once

// The values of Perl's quoted texts, from a text as TPerlLexer gathered it
// between its delimiters: single quotes know \\ alone; double quotes the
// escapes of a text without variables, on bytes. Neither knows where the
// text stands.

#include <cstddef>
#include <string>
#include <string_view>

std::string PerlSingleQuotedValue(std::string_view text);

// The escapes \n \t \x41 \0 \c[ and their kind, an unknown escape for its
// character, and the case and quoting escapes \U \L \F \u \l \Q up to their
// \E (ASCII letters only change case, quotemeta quotes every byte but
// [A-Za-z0-9_]). Throws ESiteError ("directory/SiteError.h") naming
// `fileName` and `line` for a $ or an @ before a name, which is
// interpolation and so code, for what would make a text of characters
// (\N{...}, \x{100}), as the directory's values are bytes, and for what Perl
// refuses or reads with a warning.
std::string PerlDoubleQuotedValue(std::string text, std::string_view fileName, size_t line);
