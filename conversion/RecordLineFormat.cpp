#include "conversion/RecordLineFormat.h"

#include "conversion/RecordEscapes.h"

#include <charconv>
#include <cstring>

namespace {

// Longer than any 32-bit number: "-2147483648".
constexpr size_t NumberRoom = 11;

// Copies `count` bytes; one of at most Slack bytes copies Slack whatever
// it holds, which a call into memcpy for a few bytes costs more than. The
// source and the target both have room for it.
constexpr size_t Slack = 16;

// The surplus is overwritten by what follows: for a single "|", 16 bytes are written but the end
// moves by 1.
inline char* CopyText(char* out, const char* text, size_t count)
{
    if (count <= Slack)
        std::memcpy(out, text, Slack);
    else
        std::memcpy(out, text, count);
    return out + count;
}

// A value marked plain is copied unchanged, so a "|" in it would split the field: the mark must
// hold for the whole value.
char* WriteValue(char* out, std::string_view value, bool plain)
{
    if (!plain)
        return WriteEscaped(out, value);
    std::memcpy(out, value.data(), value.size());
    return out + value.size();
}

}

TRecordLineFormat::TRecordLineFormat(const TRecordLayout& layout, const TRunSettings& values)
{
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
        default:
            AppendEscaped(Text_, TextOf(column, {}, {}, values));
        }
    }
    Text_ += '\n';
    TextSize_ = Text_.size();
    Text_.append(Slack, '\0');
}

TRecordLineFormat::TRecordLineFormat(const TRunSettings& values)
    : TRecordLineFormat(TRecordLayout::Standard(), values)
{
}

size_t TRecordLineFormat::Room(const TLinkText& link) const
{
    return TextSize_ + Slack + NumberSlots_ * NumberRoom + TitleSlots_ * EscapedRoom(link.Title)
        + UrlSlots_ * EscapedRoom(link.Url) + DescriptionSlots_ * EscapedRoom(link.Description);
}

char* TRecordLineFormat::Write(char* out, int32_t number, const TLinkText& link) const
{
    const char* text = Text_.data();
    uint32_t from = 0;
    for (const TPiece& piece : Pieces_) {
        out = CopyText(out, text + from, piece.TextEnd - from);
        from = piece.TextEnd;
        switch (piece.Slot) {
        case TSlot::Number:
            out = std::to_chars(out, out + NumberRoom, number).ptr;
            break;
        case TSlot::Title:
            out = WriteValue(out, link.Title, link.PlainValues & TLinkText::PlainTitle);
            break;
        case TSlot::Url:
            out = WriteValue(out, link.Url, link.PlainValues & TLinkText::PlainUrl);
            break;
        case TSlot::Description:
            out = WriteValue(out, link.Description, link.PlainValues & TLinkText::PlainDescription);
            break;
        }
    }
    return CopyText(out, text + from, TextSize_ - from);
}

void TRecordLineFormat::Append(std::string& out, int32_t number, const TLinkText& link) const
{
    size_t start = out.size();
    out.resize(start + Room(link));
    // Cuts off the room not used, and with it any surplus of the last copy.
    out.resize(Write(out.data() + start, number, link) - out.data());
}
