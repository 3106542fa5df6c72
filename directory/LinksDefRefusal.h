#pragma once

// How the readers of links.def refuse it: an ESiteError
// ("directory/SiteError.h") whose text is for people. Messages quote
// links.def, whose control bytes (a CR of its line ends, an ESC) are escaped
// here so that none reaches a terminal as it is.

#include <cstddef>
#include <string>
#include <string_view>

[[noreturn]] void RefuseLinksDef(const std::string& message);

// "links.def:7: what".
[[noreturn]] void RefuseLinksDefLine(std::string_view fileName, size_t line, const std::string& what);
