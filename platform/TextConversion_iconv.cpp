#include "platform/TextConversion.h"

#include "platform/Translation.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// One conversion, opened once for the process: an import converts every
// value that is not ASCII, and opening a conversion costs more than using
// it. The converter has one thread.
class TConverter {
public:
    TConverter(const std::string& from, const std::string& to)
        : Handle_(::iconv_open(to.c_str(), from.c_str()))
    {
        if (Handle_ == reinterpret_cast<iconv_t>(-1))
            throw ETextConversion(TConversionFailure::Unknown,
                Substitute(_("iconv knows no conversion from %1 to %2"), { from, to }));
    }
    ~TConverter() { ::iconv_close(Handle_); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    static TConverter& Of(std::string_view from, std::string_view to)
    {
        static std::map<std::pair<std::string, std::string>, std::unique_ptr<TConverter>> opened;
        std::unique_ptr<TConverter>& converter = opened[{ std::string(from), std::string(to) }];
        if (!converter)
            converter = std::make_unique<TConverter>(std::string(from), std::string(to));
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

bool KnowsConversion(std::string_view from, std::string_view to)
{
    iconv_t handle = ::iconv_open(std::string(to).c_str(), std::string(from).c_str());
    if (handle == reinterpret_cast<iconv_t>(-1))
        return false;
    ::iconv_close(handle);
    return true;
}

std::string ConvertCharset(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    // iconv's EILSEQ is either: a byte not valid, or a character not held.
    if (!TConverter::Of(from, to).Convert(text, out))
        throw ETextConversion(TConversionFailure::NotValidOrNotHeld);
    return out;
}
