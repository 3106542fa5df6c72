#pragma once

// The character references of HTML text and attribute values: named ones
// (&amp;, &nbsp;, the Latin-1 set and a few of punctuation) and numeric ones
// (&#39;, &#x27;), always ended by ";". One that this table does not know,
// or one without its ";" (as "&copy=2" in a query string), stays as
// written. Knows no tags.

#include "conversion/MarkupEncoding.h"

#include <string>
#include <string_view>

enum class TEntityUse {
    // An address: every reference known is decoded.
    Address,
    // A title or description: a reference to "<", ">" or "&" stays as
    // written, so that a value never becomes markup where it is shown.
    Text,
};

// Appends `written` to `out` with its references decoded. A character above
// 127 becomes UTF-8 only in a UTF-8 file; in a file of another encoding its
// reference stays as written, for the edge that converts the file's values
// into the directory's encoding to take, as UTF-8 bytes there would be
// garbage. References to control characters, surrogates and beyond U+10FFFF
// stay as written too.
void AppendDecoded(std::string_view written, TEntityUse use, TTextEncoding encoding, std::string& out);
