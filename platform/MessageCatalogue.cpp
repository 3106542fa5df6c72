/*
 * Parses a compiled catalogue once, in the constructor, into a map from English text to translated
 * forms, which lookups then search. Numbers and strings come through a bounds-checked reader, so a
 * bad offset throws instead of reading outside the bytes. The map holds copies, so the bytes need
 * not outlive construction.
 */
#include "platform/MessageCatalogue.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t Magic = 0x950412de;

class TMoReader {
public:
    explicit TMoReader(std::string_view bytes)
        : Bytes_(bytes)
    {
        uint32_t magic = Word(0);
        // The first read is unswapped; a mismatch turns swapping on for this and all later words,
        // so either byte order is accepted.
        if (magic != Magic) {
            Swapped_ = true;
            if (Word(0) != Magic)
                throw EBadMessageCatalogue("not a message catalogue");
        }
    }

    uint32_t Word(size_t offset) const
    {
        // Comparing what remains, not offset + 4, cannot wrap: of 10 bytes, offset 6 passes and
        // offset 7 leaves 3 and throws.
        if (offset > Bytes_.size() || Bytes_.size() - offset < 4)
            throw EBadMessageCatalogue("message catalogue cut short");
        uint32_t word;
        std::memcpy(&word, Bytes_.data() + offset, 4);
        return Swapped_ ? __builtin_bswap32(word) : word;
    }

    // Entry `index` of the string table at `table`: its bytes, the NULs
    // between plural forms included.
    std::string_view String(uint32_t table, uint32_t index) const
    {
        size_t entry = size_t(table) + size_t(index) * 8;
        uint32_t length = Word(entry);
        uint32_t offset = Word(entry + 4);
        if (offset > Bytes_.size() || Bytes_.size() - offset < length)
            throw EBadMessageCatalogue("message catalogue string outside the file");
        return Bytes_.substr(offset, length);
    }

private:
    std::string_view Bytes_;
    bool Swapped_ = false;
};

// Splits at each NUL and keeps empty pieces, so there is at least one form, even for an empty
// translation.
std::vector<std::string> Forms(std::string_view translation)
{
    std::vector<std::string> forms;
    for (;;) {
        size_t end = translation.find('\0');
        forms.emplace_back(translation.substr(0, end));
        if (end == std::string_view::npos)
            return forms;
        translation.remove_prefix(end + 1);
    }
}

}

TMessageCatalogue::TMessageCatalogue(std::string_view mo)
{
    TMoReader reader(mo);
    uint32_t count = reader.Word(8);
    uint32_t originals = reader.Word(12);
    uint32_t translations = reader.Word(16);
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view original = reader.String(originals, i);
        // A plural message's original is singular, NUL, plural; only the singular becomes the key.
        std::string_view english = original.substr(0, original.find('\0'));
        // The empty message is the catalogue's header, no message's text.
        if (!english.empty())
            Entries_.emplace(english, Forms(reader.String(translations, i)));
    }
}

const std::vector<std::string>* TMessageCatalogue::Find(std::string_view english) const
{
    auto entry = Entries_.find(english);
    return entry == Entries_.end() ? nullptr : &entry->second;
}
