#include "conversion/LinkExtraction.h"

#include "conversion/ByteSearch.h"
#include "conversion/Conversion.h"

namespace {

std::string_view UpTo(std::string_view text, char stop)
{
    return text.substr(0, text.find(stop));
}

}

std::string_view ExtractUrl(std::string_view text)
{
    size_t marker = text.find("http://");
    if (marker == std::string_view::npos)
        throw ELinkConversionError(TFailureKind::MissingHttpMarker);
    return UpTo(text.substr(marker), '>');
}

std::string_view ExtractTitle(std::string_view text)
{
    constexpr std::string_view boldTag = "<b>";
    size_t tag = text.find(boldTag);
    if (tag == std::string_view::npos)
        throw ELinkConversionError(TFailureKind::MissingBoldTag);
    return UpTo(text.substr(tag + boldTag.size()), '<');
}

std::string_view ExtractDescription(std::string_view text)
{
    return UpTo(text, '<');
}

#ifdef QUORVANE_SIMD_SEARCH
QUORVANE_SIMD_BEGIN

namespace {

const char* FindBoldTag(const TByteMasks& masks, const char* from, const char* end)
{
    for (const char* at = masks.NextOpening(from, end); at != end; at = masks.NextOpening(at + 1, end)) {
        if (end - at >= 3 && at[1] == 'b' && at[2] == '>')
            return at;
    }
    return end;
}

}

bool ExtractPlainLink(std::string_view anchor, std::string_view description, const TByteMasks& masks, TLinkText& link)
{
    const char* begin = anchor.data();
    const char* end = begin + anchor.size();
    const char* url = ByteSearch::Find(begin, end, "http://");
    const char* bold = FindBoldTag(masks, begin, end);
    if (url == end || bold == end)
        return false;
    const char* urlEnd = ByteSearch::Find(url + 7, end, '>');
    bool urlPipe = masks.HoldsPipe(url, urlEnd);
    bool titlePipe;
    const char* title = bold + 3;
    const char* titleEnd = masks.ValueEnd(title, end, titlePipe);
    bool textPipe;
    const char* text = description.data();
    const char* textEnd = masks.ValueEnd(text, text + description.size(), textPipe);
    link.Url = std::string_view(url, urlEnd - url);
    link.Title = std::string_view(title, titleEnd - title);
    link.Description = std::string_view(text, textEnd - text);
    link.PlainValues = (urlPipe ? 0 : TLinkText::PlainUrl) | (titlePipe ? 0 : TLinkText::PlainTitle)
        | (textPipe ? 0 : TLinkText::PlainDescription);
    return true;
}

QUORVANE_SIMD_END
#endif
