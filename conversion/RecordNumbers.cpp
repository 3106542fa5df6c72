#include "conversion/RecordNumbers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

bool ParseRecordNumber(std::string_view field, int32_t& number)
{
    const char* end = field.data() + field.size();
    // from_chars takes no "+", and leading blanks never reach it.
    auto [stop, error] = std::from_chars(field.data(), end, number);
    return error == std::errc() && stop == end && !field.empty();
}

namespace {

// The first fields of the lines, gathered across reads; the rest of each
// line is skipped. A field longer than any 32-bit number is no number, so
// only its first bytes are kept.
class TFirstFields {
public:
    void Take(const char* bytes, size_t count)
    {
        const char* end = bytes + count;
        while (bytes < end) {
            if (SkippingToLineEnd_) {
                const char* lineFeed = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
                if (!lineFeed)
                    return;
                bytes = lineFeed + 1;
                SkippingToLineEnd_ = false;
                continue;
            }
            const char* stop = std::find_if(bytes, end, [](char c) { return c == '|' || c == '\n'; });
            Field_.append(bytes, std::min<size_t>(stop - bytes, FieldCap - std::min(Field_.size(), FieldCap)));
            if (stop == end)
                return;
            EndField();
            SkippingToLineEnd_ = *stop != '\n';
            bytes = stop + 1;
        }
    }

    int32_t Largest()
    {
        if (!SkippingToLineEnd_)
            EndField();
        return Largest_.value_or(0);
    }

private:
    static constexpr size_t FieldCap = 64;

    void EndField()
    {
        int32_t number = 0;
        if (Field_.size() < FieldCap && ParseRecordNumber(Field_, number))
            Largest_ = std::max(Largest_.value_or(number), number);
        Field_.clear();
    }

    std::string Field_;
    bool SkippingToLineEnd_ = false;
    std::optional<int32_t> Largest_;
};

}

int32_t LargestRecordNumber(TByteSource& source)
{
    TFirstFields fields;
    auto buffer = std::make_unique_for_overwrite<char[]>(64 * 1024);
    while (size_t count = source.Read(buffer.get(), 64 * 1024))
        fields.Take(buffer.get(), count);
    return fields.Largest();
}
