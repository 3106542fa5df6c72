#pragma once

// The two encodings a Korean LINKS directory keeps its files in, UTF-8 and
// code page 949, and the conversion between them: iconv on POSIX, the
// system's conversion on Windows. Only an import into a directory converts;
// everywhere else bytes stay as they are.

#include "conversion/ByteStream.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

enum class TEncoding { Utf8, Cp949 };

// "utf-8" or "cp949" (letter case aside); empty for any other name.
std::optional<TEncoding> EncodingNamed(std::string_view name);
std::string_view NameOf(TEncoding encoding);

// A text that is not valid in the encoding it is said to be in, or that the
// other one cannot hold.
class ETextNotConverted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `text` from one encoding into the other, or checked when both are one.
// Throws ETextNotConverted.
std::string ConvertText(std::string_view text, TEncoding from, TEncoding to);

// The encoding of data with bytes above 0x7F: UTF-8 when all of it is valid
// UTF-8, else code page 949; empty for data of ASCII only. Throws what the
// source throws.
std::optional<TEncoding> DetectEncoding(TByteSource& source);
