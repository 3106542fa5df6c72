#pragma once

// The reference model of the value rules, for the tests and the fuzzers to
// hold the reader to: the three values of a link cut out of a line with plain
// searches, written without the reader's structural index. Pure functions
// over the visible text of a line (see ReferenceVisibleText: up to its first
// zero byte, without its line break); every search is case-sensitive and
// byte by byte. The results point into the given text.

#include <string_view>

// From the first "http://" up to the next ">", or to the end of the text
// when none follows. Throws ELinkConversionError (MissingHttpMarker).
std::string_view ReferenceExtractUrl(std::string_view text);

// After the first "<b>" anywhere in the text up to the next "<", or to the
// end of the text. Throws ELinkConversionError (MissingBoldTag).
std::string_view ReferenceExtractTitle(std::string_view text);

// From the start of the text up to its first "<", or to its end.
std::string_view ReferenceExtractDescription(std::string_view text);

// Up to the first zero byte of the line, without its line break.
std::string_view ReferenceVisibleText(std::string_view line);
