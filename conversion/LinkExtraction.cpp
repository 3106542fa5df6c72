#include "conversion/LinkExtraction.h"

#include "conversion/Conversion.h"


namespace {

constexpr TIndexedBytes EscapedBytes
    = TIndexedByte::Pipe | TIndexedByte::LineFeed | TIndexedByte::CarriageReturn;

TValuePlace Place(const TStructuralIndex& index, std::string_view text, const char* from, const char* to)
{
    return { static_cast<size_t>(from - text.data()), static_cast<size_t>(to - from),
        index.Holds<EscapedBytes>(from, to) };
}

// A value up to the next byte of `Stop` or to the end of the text.
template <TIndexedByte Stop>
TValuePlace PlaceUpTo(const TStructuralIndex& index, std::string_view text, const char* from)
{
    const char* end = text.data() + text.size();
    return Place(index, text, from, index.Next<Only(Stop)>(from, end));
}

// The first "<b>" in the text, or its end: few "<" of a line start one.
const char* FindBoldTag(const TStructuralIndex& index, const char* from, const char* end)
{
    for (const char* at = index.Next<Only(TIndexedByte::Opening)>(from, end); at != end;
        at = index.Next<Only(TIndexedByte::Opening)>(at + 1, end)) {
        if (end - at >= 3 && at[1] == 'b' && at[2] == '>')
            return at;
    }
    return end;
}

}

// Found at its ":", the rarest of its bytes in a link list.
const char* FindHttpMarker(const TStructuralIndex& index, std::string_view text)
{
    constexpr std::string_view marker = "http://";
    constexpr size_t colon = 4;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (text.size() < marker.size())
        return end;
    const char* last = end - (marker.size() - colon);
    for (const char* at = index.Next<Only(TIndexedByte::Colon)>(begin + colon, last + 1); at <= last;
        at = index.Next<Only(TIndexedByte::Colon)>(at + 1, last + 1)) {
        if (at[-4] == 'h' && at[-3] == 't' && at[-2] == 't' && at[-1] == 'p' && at[1] == '/' && at[2] == '/')
            return at - colon;
    }
    return end;
}

TValuePlace PlaceUrl(const TStructuralIndex& index, std::string_view text)
{
    const char* url = FindHttpMarker(index, text);
    if (url == text.data() + text.size())
        throw ELinkConversionError(TFailureKind::MissingHttpMarker);
    return PlaceUpTo<TIndexedByte::Closing>(index, text, url);
}

TValuePlace PlaceTitle(const TStructuralIndex& index, std::string_view text)
{
    const char* end = text.data() + text.size();
    const char* bold = FindBoldTag(index, text.data(), end);
    if (bold == end)
        throw ELinkConversionError(TFailureKind::MissingBoldTag);
    return PlaceUpTo<TIndexedByte::Opening>(index, text, bold + 3);
}

TValuePlace PlaceDescription(const TStructuralIndex& index, std::string_view text)
{
    return PlaceUpTo<TIndexedByte::Opening>(index, text, text.data());
}

namespace {

TStructuralIndex IndexOf(std::string_view text)
{
    TStructuralIndex index;
    index.Build(text.data(), text.size());
    return index;
}

}

std::string_view ExtractUrl(std::string_view text)
{
    return PlaceUrl(IndexOf(text), text).In(text);
}

std::string_view ExtractTitle(std::string_view text)
{
    return PlaceTitle(IndexOf(text), text).In(text);
}

std::string_view ExtractDescription(std::string_view text)
{
    return PlaceDescription(IndexOf(text), text).In(text);
}
