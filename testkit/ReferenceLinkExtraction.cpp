#include "testkit/ReferenceLinkExtraction.h"

#include "conversion/base/Conversion.h"

namespace {

std::string_view UpTo(std::string_view text, char stop)
{
    // Without a stop, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find(stop));
}

}

std::string_view ReferenceExtractUrl(std::string_view text)
{
    size_t marker = text.find("http://");
    if (marker == std::string_view::npos)
        throw ELinkConversionError(TFailureKind::MissingHttpMarker);
    return UpTo(text.substr(marker), '>');
}

std::string_view ReferenceExtractTitle(std::string_view text)
{
    constexpr std::string_view boldTag = "<b>";
    size_t tag = text.find(boldTag);
    if (tag == std::string_view::npos)
        throw ELinkConversionError(TFailureKind::MissingBoldTag);
    // An empty title is valid: "<b></b>" gives no characters and no error.
    return UpTo(text.substr(tag + boldTag.size()), '<');
}

std::string_view ReferenceExtractDescription(std::string_view text)
{
    return UpTo(text, '<');
}

std::string_view ReferenceVisibleText(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line.substr(0, line.find('\0'));
}
