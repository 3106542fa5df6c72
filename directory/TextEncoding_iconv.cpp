#include "directory/TextEncoding.h"

#include "platform/Translation.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

const char* IconvName(TEncoding encoding)
{
    return encoding == TEncoding::Utf8 ? "UTF-8" : "CP949";
}

// One conversion, opened once for the process: an import converts every
// value that is not ASCII, and opening a conversion costs more than using
// it. The converter has one thread.
class TConverter {
public:
    TConverter(const char* from, const char* to)
        : Handle_(::iconv_open(to, from))
    {
        if (Handle_ == reinterpret_cast<iconv_t>(-1))
            throw ETextNotConverted(Substitute(_("iconv knows no conversion from %1 to %2"), { from, to }));
    }
    ~TConverter() { ::iconv_close(Handle_); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    static TConverter& Of(const char* from, const char* to)
    {
        static std::map<std::pair<std::string, std::string>, std::unique_ptr<TConverter>> opened;
        std::unique_ptr<TConverter>& converter = opened[{ from, to }];
        if (!converter)
            converter = std::make_unique<TConverter>(from, to);
        // A conversion left in the middle of a character by a failure starts afresh.
        ::iconv(converter->Handle_, nullptr, nullptr, nullptr, nullptr);
        return *converter;
    }

    // The text converted into `out`; false at the first byte that is not
    // valid or cannot be held.
    bool Convert(std::string_view text, std::string& out)
    {
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        std::string buffer(text.size() * 4 + 16, '\0');
        while (inLeft > 0) {
            char* outAt = buffer.data();
            size_t outLeft = buffer.size();
            size_t result = ::iconv(Handle_, &in, &inLeft, &outAt, &outLeft);
            out.append(buffer.data(), outAt - buffer.data());
            if (result == static_cast<size_t>(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t Handle_;
};

}

std::string ConvertText(std::string_view text, TEncoding from, TEncoding to)
{
    // Into its own encoding a text is only checked, by its byte structure:
    // an import checks every value that is not ASCII, and a conversion
    // through iconv to check it cost several times the rest of the import.
    if (from == to) {
        if (!IsValidText(text, from))
            // TRANSLATORS: %1 an encoding's name, utf-8 or cp949.
            throw ETextNotConverted(Substitute(_("not valid %1"), { NameOf(from) }));
        return std::string(text);
    }
    std::string out;
    if (!TConverter::Of(IconvName(from), IconvName(to)).Convert(text, out))
        throw ETextNotConverted(Substitute(_("not valid %1, or not to be held in %2"), { NameOf(from), NameOf(to) }));
    return out;
}

bool KnowsCharset(std::string_view name)
{
    iconv_t handle = ::iconv_open("UTF-8", std::string(name).c_str());
    if (handle == reinterpret_cast<iconv_t>(-1))
        return false;
    ::iconv_close(handle);
    return true;
}

std::string ConvertToUtf8(std::string_view text, std::string_view name)
{
    std::string from(name);
    std::string out;
    if (!TConverter::Of(from.c_str(), "UTF-8").Convert(text, out))
        // TRANSLATORS: %1 a charset's name, as windows-1252.
        throw ETextNotConverted(Substitute(_("not valid %1"), { from }));
    return out;
}
