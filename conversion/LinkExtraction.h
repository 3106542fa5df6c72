#pragma once

// The three values of a link, cut out of the lines of the link list. Pure
// functions over the visible text of a line (see VisibleText in
// TextModeLines.h: up to its first zero byte, without its line break); every
// search is case-sensitive and byte by byte. The results point into the
// given text.

#include <string_view>

// From the first "http://" up to the next ">", or to the end of the text
// when none follows. Throws ELinkConversionError (MissingHttpMarker).
std::string_view ExtractUrl(std::string_view text);

// After the first "<b>" anywhere in the text up to the next "<", or to the
// end of the text. Throws ELinkConversionError (MissingBoldTag).
std::string_view ExtractTitle(std::string_view text);

// From the start of the text up to its first "<", or to its end.
std::string_view ExtractDescription(std::string_view text);

#include "conversion/ByteMasks.h"

#ifdef QUORVANE_SIMD_SEARCH
struct TLinkText;

// All three at once over the texts of a pair, which lie in the bytes of
// `masks`, for the reader's fast path (only while SimdSearchEnabled()); also
// tells which values hold no byte a record escapes. Returns false, leaving
// `link` undefined, when the anchor text lacks a marker: ExtractUrl and
// ExtractTitle then tell the failure.
bool ExtractPlainLink(std::string_view anchor, std::string_view description, const TByteMasks& masks, TLinkText& link);
#endif
