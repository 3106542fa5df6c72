#pragma once

// A run's record line, compiled once from the layout and the run's values:
// the text that stands between the slots where a record's own values go
// (its number, a link's title, address and description) is made and escaped
// when the format is made, since every record of a run repeats it, so a
// record only copies it and escapes its own values. Ended by one LF.

#include "conversion/base/Conversion.h"
#include "conversion/records/RecordLayout.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whether the links of a run carry their own category and date (TLinkText),
// which the line then takes in place of the run's where a link has one.
enum class TLinkValues { RunsOwn, LinksOwn };

class TRecordLineFormat {
public:
    TRecordLineFormat(
        const TRecordLayout& layout, const TRecordValues& values, TLinkValues linkValues = TLinkValues::RunsOwn);
    // The LINKS 2.5 record.
    explicit TRecordLineFormat(const TRecordValues& values);

    // The most bytes the line of `link` takes.
    size_t Room(const TLinkText& link) const;
    // Writes the line of the numbered record at `out`, which has Room(link)
    // bytes, and returns its end.
    char* Write(char* out, int32_t number, const TLinkText& link) const;
    // The same appended to `out`.
    void Append(std::string& out, int32_t number, const TLinkText& link) const;

private:
    enum class TSlot : uint8_t { Number, Title, Url, Description, Date, Category };
    struct TPiece {
        uint32_t TextEnd; // the fixed text before the slot ends here in Text_
        TSlot Slot;
    };

    template <TSlot Slot>
    char* WriteSlot(char* out, int32_t number, const TLinkText& link) const;
    char* WriteSlot(char* out, TSlot slot, int32_t number, const TLinkText& link) const;
    template <TSlot... Slots>
    char* WriteInOrder(char* out, int32_t number, const TLinkText& link) const;
    char* WritePieces(char* out, int32_t number, const TLinkText& link) const;

    std::string Text_; // padded after its TextSize_ bytes
    size_t TextSize_ = 0;
    std::vector<TPiece> Pieces_;
    size_t NumberSlots_ = 0;
    size_t TitleSlots_ = 0;
    size_t UrlSlots_ = 0;
    size_t DescriptionSlots_ = 0;
    // The run's own, and its date and category escaped, for a link without
    // its own.
    TRecordValues Values_;
    std::string RunDate_;
    std::string RunCategory_;
    size_t DateSlots_ = 0; // of a link's own, and so the other two
    size_t CategorySlots_ = 0;
    // The slots are the LINKS 2.5 record's, in its order, each once: the
    // line is then written without a loop over the pieces.
    bool InStandardOrder_ = false;
};
