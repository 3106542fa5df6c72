#include "conversion/list/LinkExtraction.h"

#include "conversion/base/Conversion.h"

namespace {

// What the values' stops and escapes are among.
constexpr TByteClasses ValueBytes = TByteClass::Markup | TByteClass::LineBreak;
using TValueWalk = TStructuralIndex::TWalk<ValueBytes>;

[[gnu::always_inline]] inline TValuePlace Place(std::string_view text, const char* from, const char* to, bool escaped)
{
    return { static_cast<size_t>(from - text.data()), static_cast<size_t>(to - from), escaped };
}

constexpr std::string_view HttpMarker = "http://";
// Where its ":" stands, the rarest of its bytes in a link list.
constexpr size_t HttpMarkerColon = 4;

// Whether the ":" at `at` is that of an "http://" within [begin, end).
[[gnu::always_inline]] inline bool IsHttpMarkerAt(const char* begin, const char* end, const char* at)
{
    return at - begin >= static_cast<ptrdiff_t>(HttpMarkerColon)
        && end - at >= static_cast<ptrdiff_t>(HttpMarker.size() - HttpMarkerColon) && at[-4] == 'h' && at[-3] == 't'
        && at[-2] == 't' && at[-1] == 'p' && at[1] == '/' && at[2] == '/';
}

// Whether the "<" at `at` starts a "<b>" within [at, end).
[[gnu::always_inline]] inline bool IsBoldTagAt(const char* at, const char* end)
{
    return end - at >= 3 && at[1] == 'b' && at[2] == '>';
}

// Walks on to the value's `stop` byte, or to the end of the text, noting
// whether the bytes passed hold one that a record escapes.
[[gnu::always_inline]] inline const char* WalkToStop(TValueWalk& walk, const char* end, char stop, bool& escaped)
{
    const char* at = walk.Next();
    for (; at != end && *at != stop; at = walk.Next())
        escaped |= IsEscapedByte(*at);
    return at;
}

// The value from `from` up to the next `stop` byte or to the end of the text.
[[gnu::always_inline]] inline TValuePlace PlaceUpTo(
    const TStructuralIndex& index, std::string_view text, const char* from, char stop)
{
    const char* end = text.data() + text.size();
    TValueWalk walk(index, from, end);
    bool escaped = false;
    const char* to = WalkToStop(walk, end, stop, escaped);
    return Place(text, from, to, escaped);
}

// The first "<b>" from where the walk is, or the end.
[[gnu::always_inline]] inline const char* WalkToBoldTag(TValueWalk& walk, const char* end)
{
    const char* at = walk.Next();
    for (; at != end && !(*at == '<' && IsBoldTagAt(at, end)); at = walk.Next()) {
    }
    return at;
}

}

const char* FindHttpMarker(const TStructuralIndex& index, std::string_view text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    TStructuralIndex::TWalk<Only(TByteClass::Markup)> walk(index, begin, end);
    const char* at = walk.Next();
    for (; at != end; at = walk.Next()) {
        if (*at == ':' && IsHttpMarkerAt(begin, end, at))
            return at - HttpMarkerColon;
    }
    return end;
}

// Mostly the address comes first and the title after it: one walk then
// passes over the line once. A "<b>" before the address's ">" is noted on
// the way, and its title then walked anew.
TAnchorPlaces PlaceAnchorValues(const TStructuralIndex& index, std::string_view text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    TValueWalk walk(index, begin, end);
    const char* bold = nullptr;
    auto noteBoldTag = [&bold, end](const char* at) {
        if (!bold && *at == '<' && IsBoldTagAt(at, end))
            bold = at;
    };
    const char* at = walk.Next();
    for (; at != end && !(*at == ':' && IsHttpMarkerAt(begin, end, at)); at = walk.Next())
        noteBoldTag(at);
    if (at == end)
        throw ELinkConversionError(TFailureKind::MissingHttpMarker);
    const char* url = at - HttpMarkerColon;
    bool urlEscaped = false;
    for (at = walk.Next(); at != end && *at != '>'; at = walk.Next()) {
        urlEscaped |= IsEscapedByte(*at);
        noteBoldTag(at);
    }
    TAnchorPlaces places { Place(text, url, at, urlEscaped), {} };
    if (bold) {
        places.Title = PlaceUpTo(index, text, bold + 3, '<');
        return places;
    }
    if (at != end)
        bold = WalkToBoldTag(walk, end);
    if (!bold || bold == end)
        throw ELinkConversionError(TFailureKind::MissingBoldTag);
    // The walk goes on from the "<" of the tag; its ">" is neither the
    // title's stop nor an escaped byte.
    bool titleEscaped = false;
    const char* titleEnd = WalkToStop(walk, end, '<', titleEscaped);
    places.Title = Place(text, bold + 3, titleEnd, titleEscaped);
    return places;
}

TValuePlace PlaceDescription(const TStructuralIndex& index, std::string_view text)
{
    return PlaceUpTo(index, text, text.data(), '<');
}
