#pragma once

// The three values of a link, cut out of the lines of the link list: the one
// place where the rules of the values are written. They read the visible
// text of a line (see VisibleText in TextModeLines.h: up to its first zero
// byte, without its line break) through a structural index that covers it,
// so they look only at the bytes the index marks; every match is
// case-sensitive and byte by byte. The results point into the given text.

#include "conversion/scan/StructuralIndex.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Where a value lies in its line's text, and whether it holds a byte a
// record escapes ("|", LF, CR).
struct TValuePlace {
    size_t Offset = 0;
    size_t Length = 0;
    bool Escaped = false;

    std::string_view In(std::string_view text) const { return text.substr(Offset, Length); }
};

// The first "http://" in the text, or its end.
const char* FindHttpMarker(const TStructuralIndex& index, std::string_view text);

// The address and the title of an anchor line, found in one walk over it.
// The address: from the first "http://" up to the next ">", or to the end
// of the text when none follows. The title: after the first "<b>" anywhere
// in the text, before the address too, up to the next "<", or to the end of
// the text. Throws ELinkConversionError: MissingHttpMarker, or else
// MissingBoldTag.
struct TAnchorPlaces {
    TValuePlace Url;
    TValuePlace Title;
};
TAnchorPlaces PlaceAnchorValues(const TStructuralIndex& index, std::string_view text);

// The description: from the start of the text up to its first "<", or to its end.
TValuePlace PlaceDescription(const TStructuralIndex& index, std::string_view text);
