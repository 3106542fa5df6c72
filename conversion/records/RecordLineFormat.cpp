#include "conversion/records/RecordLineFormat.h"

#include "conversion/records/RecordEscapes.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Longer than any 32-bit number: "-2147483648".
constexpr size_t NumberRoom = 11;

// Copies `count` bytes; one of at most Slack bytes copies Slack whatever
// it holds, which a call into memcpy for a few bytes costs more than. The
// source and the target both have room for it.
constexpr size_t Slack = 16;

inline char* CopyText(char* out, const char* text, size_t count)
{
    if (count <= Slack)
        std::memcpy(out, text, Slack);
    else
        std::memcpy(out, text, count);
    return out + count;
}

char* WriteValue(char* out, std::string_view value, bool plain)
{
    if (!plain)
        return WriteEscaped(out, value);
    std::memcpy(out, value.data(), value.size());
    return out + value.size();
}

}

TRecordLineFormat::TRecordLineFormat(const TRecordLayout& layout, const TRecordValues& values, TLinkValues linkValues)
    : Values_(values)
{
    AppendEscaped(RunDate_, values.EntryDate);
    AppendEscaped(RunCategory_, values.Category);
    auto addSlot = [this](TSlot slot, size_t& count) {
        Pieces_.push_back({ static_cast<uint32_t>(Text_.size()), slot });
        ++count;
    };
    for (size_t i = 0; i < layout.Columns().size(); ++i) {
        if (i > 0)
            Text_ += '|';
        const TRecordColumn& column = layout.Columns()[i];
        if (!column.Value) {
            AppendEscaped(Text_, column.Text);
            continue;
        }
        switch (*column.Value) {
        case TRecordValue::Id:
            addSlot(TSlot::Number, NumberSlots_);
            break;
        case TRecordValue::Title:
            addSlot(TSlot::Title, TitleSlots_);
            break;
        case TRecordValue::Url:
            addSlot(TSlot::Url, UrlSlots_);
            break;
        case TRecordValue::Description:
            addSlot(TSlot::Description, DescriptionSlots_);
            break;
        case TRecordValue::Date:
            if (linkValues == TLinkValues::LinksOwn)
                addSlot(TSlot::Date, DateSlots_);
            else
                Text_ += RunDate_;
            break;
        case TRecordValue::Category:
            if (linkValues == TLinkValues::LinksOwn)
                addSlot(TSlot::Category, CategorySlots_);
            else
                Text_ += RunCategory_;
            break;
        default:
            AppendEscaped(Text_, TextOf(column, {}, {}, values));
        }
    }
    Text_ += '\n';
    TextSize_ = Text_.size();
    Text_.append(Slack, '\0');
    const TSlot standardOrder[] = { TSlot::Number, TSlot::Title, TSlot::Url, TSlot::Description };
    InStandardOrder_ = std::ranges::equal(
        Pieces_, standardOrder, [](const TPiece& piece, TSlot slot) { return piece.Slot == slot; });
}

TRecordLineFormat::TRecordLineFormat(const TRecordValues& values)
    : TRecordLineFormat(TRecordLayout::Standard(), values)
{
}

size_t TRecordLineFormat::Room(const TLinkText& link) const
{
    size_t room = TextSize_ + Slack + NumberSlots_ * NumberRoom + TitleSlots_ * EscapedRoom(link.Title)
        + UrlSlots_ * EscapedRoom(link.Url) + DescriptionSlots_ * EscapedRoom(link.Description);
    if (DateSlots_ + CategorySlots_ > 0) [[unlikely]]
        room += DateSlots_ * std::max(RunDate_.size(), EscapedRoom(link.Date))
            + CategorySlots_ * std::max(RunCategory_.size(), EscapedRoom(link.Category));
    return room;
}

template <TRecordLineFormat::TSlot Slot>
char* TRecordLineFormat::WriteSlot(char* out, int32_t number, const TLinkText& link) const
{
    if constexpr (Slot == TSlot::Number)
        return std::to_chars(out, out + NumberRoom, number).ptr;
    else if constexpr (Slot == TSlot::Title)
        return WriteValue(out, link.Title, link.PlainValues & TLinkText::PlainTitle);
    else if constexpr (Slot == TSlot::Url)
        return WriteValue(out, link.Url, link.PlainValues & TLinkText::PlainUrl);
    else if constexpr (Slot == TSlot::Description)
        return WriteValue(out, link.Description, link.PlainValues & TLinkText::PlainDescription);
    else if constexpr (Slot == TSlot::Date)
        return WriteEscaped(out, OwnOrRuns(link.Date, Values_.EntryDate));
    else
        return WriteEscaped(out, OwnOrRuns(link.Category, Values_.Category));
}

char* TRecordLineFormat::WriteSlot(char* out, TSlot slot, int32_t number, const TLinkText& link) const
{
    switch (slot) {
    case TSlot::Number:
        return WriteSlot<TSlot::Number>(out, number, link);
    case TSlot::Title:
        return WriteSlot<TSlot::Title>(out, number, link);
    case TSlot::Url:
        return WriteSlot<TSlot::Url>(out, number, link);
    case TSlot::Description:
        return WriteSlot<TSlot::Description>(out, number, link);
    case TSlot::Date:
        return WriteSlot<TSlot::Date>(out, number, link);
    case TSlot::Category:
        break;
    }
    return WriteSlot<TSlot::Category>(out, number, link);
}

// The pieces known when compiled, so that each slot's write is inlined.
template <TRecordLineFormat::TSlot... Slots>
char* TRecordLineFormat::WriteInOrder(char* out, int32_t number, const TLinkText& link) const
{
    const char* text = Text_.data();
    const TPiece* piece = Pieces_.data();
    uint32_t from = 0;
    ((out = CopyText(out, text + from, piece->TextEnd - from), from = piece->TextEnd,
         out = WriteSlot<Slots>(out, number, link), ++piece),
        ...);
    return CopyText(out, text + from, TextSize_ - from);
}

char* TRecordLineFormat::WritePieces(char* out, int32_t number, const TLinkText& link) const
{
    const char* text = Text_.data();
    uint32_t from = 0;
    for (const TPiece& piece : Pieces_) {
        out = CopyText(out, text + from, piece.TextEnd - from);
        from = piece.TextEnd;
        out = WriteSlot(out, piece.Slot, number, link);
    }
    return CopyText(out, text + from, TextSize_ - from);
}

char* TRecordLineFormat::Write(char* out, int32_t number, const TLinkText& link) const
{
    if (InStandardOrder_) [[likely]]
        return WriteInOrder<TSlot::Number, TSlot::Title, TSlot::Url, TSlot::Description>(out, number, link);
    return WritePieces(out, number, link);
}

void TRecordLineFormat::Append(std::string& out, int32_t number, const TLinkText& link) const
{
    size_t start = out.size();
    out.resize(start + Room(link));
    out.resize(Write(out.data() + start, number, link) - out.data());
}
