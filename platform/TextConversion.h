#pragma once

// Text from one charset into another by the system's own conversion: iconv
// on POSIX, the code page functions on Windows. A charset is named as iconv
// and web pages name it ("UTF-8", "CP949", "windows-1252", "iso-8859-1");
// on Windows a code page is known as cpNNNN or windows-NNNN, by the labels
// web pages give the common ones, and UTF-8 as itself. Knows nothing of
// which charsets a directory keeps: a failure says which side failed, and
// its user says so in words.

#include <stdexcept>
#include <string>
#include <string_view>

enum class TConversionFailure {
    Unknown,           // the system knows no conversion between the two
    NotValid,          // bytes that are no text of the charset converted from
    NotHeld,           // a character the charset converted into lacks
    NotValidOrNotHeld, // one of the two: iconv does not say which
};

class ETextConversion : public std::runtime_error {
public:
    // `what` in the system's words, for an unknown conversion.
    explicit ETextConversion(TConversionFailure failure, const std::string& what = {})
        : std::runtime_error(what)
        , Failure_(failure)
    {
    }

    TConversionFailure Failure() const { return Failure_; }

private:
    TConversionFailure Failure_;
};

// Whether the system converts text in the charset `from` into `to`.
bool KnowsConversion(std::string_view from, std::string_view to);

// `text` in the charset `from` as text in `to`. Throws ETextConversion.
std::string ConvertCharset(std::string_view text, std::string_view from, std::string_view to);
