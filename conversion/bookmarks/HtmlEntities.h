#pragma once

// The character references of HTML text and attribute values, read as HTML
// reads them: named ones (&amp;, &nbsp;, the Latin-1 set and a few of
// punctuation) with their ";", the names HTML takes without it (&copy 2020,
// but in an attribute not &copy=2 as in a query string) and numeric ones
// with or without it (&#39;, &#x27). A name this table does not know stays
// as written (&notin;), to be shown as a browser shows it; so does a
// reference to a character the use keeps. Knows no tags.

#include "conversion/bookmarks/MarkupEncoding.h"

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
