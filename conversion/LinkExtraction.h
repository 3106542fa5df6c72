#pragma once

// The three values of a link, cut out of the lines of the link list. Pure
// functions over bytes: each line counts as text up to its first zero byte
// and without its line break; every search is case-sensitive and byte by
// byte. The results point into the given line.

#include <string_view>

// From the first "http://" up to the next ">", or to the end of the line
// when none follows. Throws ELinkConversionError (MissingHttpMarker).
std::string_view ExtractUrl(std::string_view line);

// After the first "<b>" anywhere on the line up to the next "<", or to the
// end of the line. Throws ELinkConversionError (MissingBoldTag).
std::string_view ExtractTitle(std::string_view line);

// From the start of the line up to its first "<", or to the end of the line.
std::string_view ExtractDescription(std::string_view line);

// The text of a line as the three functions see it: up to its first zero
// byte, without its line break.
std::string_view VisibleText(std::string_view line);

// The three functions on text that is visible already, for the reader: it
// knows of whole buffers that they hold no zero byte, and so searches a
// line for one at most once instead of once for each value.
std::string_view UrlInText(std::string_view text);
std::string_view TitleInText(std::string_view text);
std::string_view DescriptionInText(std::string_view text);
