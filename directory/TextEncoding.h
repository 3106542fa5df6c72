#pragma once

// The two encodings a Korean LINKS directory keeps its files in, UTF-8 and
// code page 949, and the conversion between them and from the other
// charsets of a list, by the system's (platform/TextConversion.h). Only an
// import into a directory converts; everywhere else bytes stay as they are.

#include "platform/ByteStream.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

enum class TEncoding { Utf8, Cp949 };

// Whether every byte is below 0x80, which both encodings hold as it is.
bool IsAscii(std::string_view text);

// "utf-8" or "cp949" (letter case aside); empty for any other name.
std::optional<TEncoding> EncodingNamed(std::string_view name);
std::string_view NameOf(TEncoding encoding);
// The encoding a web page's charset names, as browsers and their bookmark
// files name them: UTF-8, or code page 949 for it and for EUC-KR, which it
// holds whole; empty for any other.
std::optional<TEncoding> DirectoryEncodingOfCharset(std::string_view name);

// A text that is not valid in the encoding it is said to be in, or that the
// other one cannot hold.
class ETextNotConverted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `text` from one encoding into the other, or checked when both are one:
// then by the encoding's byte structure (see DetectEncodings), whether each
// character is assigned aside. Throws ETextNotConverted.
std::string ConvertText(std::string_view text, TEncoding from, TEncoding to);

// The same for text from a web page, where a character is also written as a
// reference: one that code page 949 cannot hold becomes its numeric
// reference ("&#128512;"), as the page shows it alike. Throws
// ETextNotConverted for text not valid in `from`.
std::string ConvertWebText(std::string_view text, TEncoding from, TEncoding to);

// Whether text in the charset `name` can be converted into UTF-8 here: any
// encoding iconv knows on POSIX; on Windows a code page, named cpNNNN,
// windows-NNNN or by the labels web pages give the common ones (iso-8859-1,
// shift_jis, ...).
bool KnowsCharset(std::string_view name);

// `text` in the charset `name` as UTF-8. Throws ETextNotConverted for text
// not valid in it, or a charset KnowsCharset does not know.
std::string ConvertToUtf8(std::string_view text, std::string_view name);

// The encoding of the text the system hands the converter (the terminal's
// on POSIX, the ANSI code page on Windows: platform/SystemText.h), when it
// is one a directory keeps.
std::optional<TEncoding> SystemTextEncoding();

// The first bytes of `text` that hold at most `room` bytes and end at a
// character's end in the encoding.
std::string_view CutAtCharacter(std::string_view text, size_t room, TEncoding encoding);

// What the bytes of some data allow. Code page 949 holds Korean in pairs of
// bytes above 0x7F, and many such pairs are valid UTF-8 too (C2 A1 is a
// syllable in code page 949, U+00A1 in UTF-8), so data of either may be valid
// in both: then only the user can say which it is.
enum class TDetectedEncoding {
    Ascii,  // no byte above 0x7F, the same in both
    Utf8,   // valid UTF-8 only
    Cp949,  // valid code page 949 only
    Either, // valid in both
    Neither,
};

// Which encodings the data is valid in, by the byte structure of each: UTF-8
// without overlong forms, surrogates or anything above U+10FFFF; code page
// 949 as a lead byte 0x81 to 0xFE with its trail byte in the ranges that lead
// has characters in. Whether each character is assigned is left to the
// conversion. Reads the data line by line, never holding it whole. Throws
// what the source throws.
TDetectedEncoding DetectEncodings(TByteSource& source);

// The same answer gathered a piece at a time, for a reader that reads the
// data for more than its encoding (the export takes in links.db's records
// as it looks at their bytes). Each piece must end where a character ends
// in both encodings: a line, with or without its CR LF, does, as no
// character holds a byte below 0x41 after its first.
class TEncodingEvidence {
public:
    void Take(std::string_view piece);
    // What the pieces taken so far allow; DetectEncodings' answer once every
    // line of the data has been taken.
    TDetectedEncoding Verdict() const;
    // Whether the pieces so far could still all be UTF-8.
    bool MayBeUtf8() const { return Utf8_; }
    // Valid in neither already: no further piece changes the verdict.
    bool IsNeither() const { return !Utf8_ && !Cp949_; }

private:
    bool NonAscii_ = false;
    bool Utf8_ = true;
    bool Cp949_ = true;
};

// The older answer, kept for its callers: UTF-8 for data valid as UTF-8,
// Either among it, code page 949 for any other data with a byte above 0x7F,
// empty for ASCII only. Throws what the source throws.
std::optional<TEncoding> DetectEncoding(TByteSource& source);
