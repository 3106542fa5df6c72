#include "conversion/LinkExtraction.h"

#include "conversion/Conversion.h"

namespace {

constexpr TByteClasses EscapedBytes = TByteClass::Pipe | TByteClass::LineBreak;

TValuePlace Place(std::string_view text, const char* from, const char* to, bool escaped)
{
    return { static_cast<size_t>(from - text.data()), static_cast<size_t>(to - from), escaped };
}

// The value from `from` up to the next ">" or to the end of the text.
TValuePlace PlaceUpToClosing(const TStructuralIndex& index, std::string_view text, const char* from)
{
    const char* end = text.data() + text.size();
    const char* to = index.Next<Only(TByteClass::Closing)>(from, end);
    return Place(text, from, to, index.Holds<EscapedBytes>(from, to));
}

// The value from `from` up to the next "<" or to the end of the text: one
// walk for a value without an escaped byte.
TValuePlace PlaceUpToOpening(const TStructuralIndex& index, std::string_view text, const char* from)
{
    const char* end = text.data() + text.size();
    const char* stop = index.Next<EscapedBytes | TByteClass::Opening>(from, end);
    if (stop == end || *stop == '<')
        return Place(text, from, stop, false);
    // A "|", LF or CR first: the "<" is further on.
    return Place(text, from, index.Next<Only(TByteClass::Opening)>(stop, end), true);
}

// The first "<b>" in the text, or its end: few "<" of a line start one.
const char* FindBoldTag(const TStructuralIndex& index, const char* from, const char* end)
{
    for (const char* at = index.Next<Only(TByteClass::Opening)>(from, end); at != end;
        at = index.Next<Only(TByteClass::Opening)>(at + 1, end)) {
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
    for (const char* at = index.Next<Only(TByteClass::Colon)>(begin + colon, last + 1); at <= last;
        at = index.Next<Only(TByteClass::Colon)>(at + 1, last + 1)) {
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
    return PlaceUpToClosing(index, text, url);
}

TValuePlace PlaceTitle(const TStructuralIndex& index, std::string_view text)
{
    const char* end = text.data() + text.size();
    const char* bold = FindBoldTag(index, text.data(), end);
    if (bold == end)
        throw ELinkConversionError(TFailureKind::MissingBoldTag);
    return PlaceUpToOpening(index, text, bold + 3);
}

TValuePlace PlaceDescription(const TStructuralIndex& index, std::string_view text)
{
    return PlaceUpToOpening(index, text, text.data());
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
