#include "directory/TextEncoding.h"

#include <cerrno>
#include <iconv.h>

namespace {

const char* IconvName(TEncoding encoding)
{
    return encoding == TEncoding::Utf8 ? "UTF-8" : "CP949";
}

class TConverter {
public:
    TConverter(const char* from, const char* to)
        : Handle_(::iconv_open(to, from))
    {
        if (Handle_ == reinterpret_cast<iconv_t>(-1))
            throw ETextNotConverted(std::string("iconv knows no conversion from ") + from + " to " + to);
    }
    ~TConverter() { ::iconv_close(Handle_); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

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
    std::string out;
    // From an encoding to itself iconv may copy without a look: the text is
    // checked by a conversion to UTF-32 instead.
    const char* target = from == to ? "UTF-32LE" : IconvName(to);
    if (!TConverter(IconvName(from), target).Convert(text, out))
        throw ETextNotConverted(from == to ? "not valid " + std::string(NameOf(from))
                                           : "not valid " + std::string(NameOf(from)) + ", or not to be held in "
                + std::string(NameOf(to)));
    return from == to ? std::string(text) : out;
}
