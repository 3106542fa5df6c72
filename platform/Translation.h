#pragma once

// The programs' messages in the user's language. Every message is written in
// English where it is made and marked with _() (or P_() where it counts
// something, N_() where a table holds it), so that xgettext can gather it
// into po/; a run shows the catalogue's text for the user's language in the
// system's encoding, or the English where the catalogue has none. What a
// script reads in a message (INPUT:LINE:, option and file names, values)
// stays out of the marked texts: it is put in by Substitute.

#include <initializer_list>
#include <string>
#include <string_view>

// Takes the user's language from the system for every message after it:
// LC_MESSAGES and LANGUAGE on POSIX, the user interface language on Windows.
// Until a program calls it, messages are English.
void UseMessageCatalogue();

const char* TranslatedText(const char* english);
// The form for `count` of a message with an English singular and plural.
const char* TranslatedPlural(const char* one, const char* many, unsigned long count);

#define _(english) TranslatedText(english)
#define P_(one, many, count) TranslatedPlural(one, many, count)
#define N_(english) english

// `pattern` with %1 to %9 replaced by the values in that order: a
// translation may put them where its language wants them. A % followed by
// anything else stays as it is.
std::string Substitute(std::string_view pattern, std::initializer_list<std::string_view> values);

// A count in its message: Counted(P_("%1 link", "%1 links", count), count).
std::string Counted(const char* pattern, long long count);
