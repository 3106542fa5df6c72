#include "directory/IdFile.h"

#include "directory/SiteError.h"
#include "directory/SiteFiles.h"
#include "platform/FileError.h"
#include "platform/Translation.h"

#include <algorithm>
#include <charconv>
#include <utility>


namespace {

// What the platform's failure means for the directory's id file, said once
// for every use of it.
std::string FailureText(const std::string& path, const EFileError& failure)
{
    switch (failure.Failure()) {
    case TFileFailure::NotRegular:
        return path + ": " + failure.Reason();
    case TFileFailure::NotLocked:
        // TRANSLATORS: %1 the system's reason.
        return path + ": " + Substitute(_("cannot lock: %1"), { failure.Reason() });
    case TFileFailure::ReadFailed:
        return path + ": " + Substitute(_("cannot read: %1"), { failure.Reason() });
    case TFileFailure::WriteFailed:
        return path + ": " + Substitute(_("cannot write: %1"), { failure.Reason() });
    default:
        return path + ": " + Substitute(_("cannot open: %1"), { failure.Reason() });
    }
}

// Runs one file operation and hands back its result, which may be void, as for a write. Only
// EFileError is translated; any other exception passes through unchanged.
template <typename TUse>
auto AsIdFile(const std::string& path, TUse use)
{
    try {
        return use();
    } catch (const EFileError& failure) {
        throw ESiteFileError(FailureText(path, failure));
    }
}

std::string_view WithoutLineBreaks(std::string_view text)
{
    while (text.ends_with('\n') || text.ends_with('\r'))
        text.remove_suffix(1);
    return text;
}

// What the file holds once `value` is written over `old` from its start:
// the number padded with zeros to the old digits' length, so that no byte of
// the old text is left to extend it and the file never has to be cut.
std::string IdFileTextOver(std::string_view old, int64_t value)
{
    std::string digits = std::to_string(value);
    size_t oldDigits = WithoutLineBreaks(old).size();
    // Over "0099" and a line break, 100 becomes "0100" and the break stays behind it; over "99"
    // and a break, "100" covers the break.
    if (digits.size() < oldDigits)
        digits.insert(0, oldDigits - digits.size(), '0');
    return digits;
}

}

std::optional<int64_t> ParseIdFileText(std::string_view text, const std::string& path)
{
    std::string_view number = WithoutLineBreaks(text);
    if (number.empty())
        return std::nullopt;
    int64_t value = 0;
    // from_chars alone would take a leading minus sign, so "-5" has to be refused here.
    bool digitsOnly = std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A number beyond int64_t also ends here, through the error from_chars gives, rather than
    // being clipped.
    if (!digitsOnly || error != std::errc() || stop != number.data() + number.size()) {
        // At most 40 bytes of the file are quoted, so that a wrong file of thousands of bytes does
        // not flood the message.
        std::string shown = std::string(number.substr(0, 40)) + (number.size() > 40 ? "..." : "");
        throw ESiteFileError(path + ": " + Substitute(_("holds no id number: \"%1\""), { shown }));
    }
    return value;
}


void RefuseLongIdFileText(std::string_view text, const std::string& path)
{
    if (text.size() > LongestIdFileText)
        throw ESiteFileError(path + ": "
            + Substitute(_("holds no id number: more than %1 bytes"), { std::to_string(LongestIdFileText) }));
}

std::optional<int64_t> PeekIdFile(TFileSystem& fileSystem, const std::string& path)
{
    RefuseUnlessRegularOrMissing(fileSystem, path);
    // The one byte past the limit tells a file that is too long from one that just fits.
    std::optional<std::string> text
        = AsIdFile(path, [&] { return fileSystem.PeekLocked(path, LongestIdFileText + 1); });
    if (!text)
        return std::nullopt;
    RefuseLongIdFileText(*text, path);
    return ParseIdFileText(*text, path);
}

TIdFile::TIdFile(std::string path, std::unique_ptr<TLockedFile> file)
    : Path_(std::move(path))
    , File_(std::move(file))
{
}

TIdFile::~TIdFile() = default;
TIdFile::TIdFile(TIdFile&&) noexcept = default;
TIdFile& TIdFile::operator=(TIdFile&&) noexcept = default;

TIdFile TIdFile::Lock(TFileSystem& fileSystem, const std::string& path, const std::string& createdLike)
{
    RefuseUnlessRegularOrMissing(fileSystem, path);
    return TIdFile(path, AsIdFile(path, [&] { return fileSystem.Lock(path, createdLike); }));
}

std::string TIdFile::Text() const
{
    std::string text = AsIdFile(Path_, [&] { return File_->ReadFromStart(LongestIdFileText + 1); });
    RefuseLongIdFileText(text, Path_);
    return text;
}

std::optional<int64_t> TIdFile::Read() const
{
    return ParseIdFileText(Text(), Path_);
}

// In place, as the directory writes it, but without its cut to nothing
// first: the new text is never shorter than the old number, so a reader
// that takes no lock sees the old number or the new one.
int64_t TIdFile::Raise(int64_t lastId)
{
    std::string old = Text();
    std::optional<int64_t> held = ParseIdFileText(old, Path_);
    // With 120 held and 100 asked for, nothing is written and 120 is returned; an empty file holds
    // no number and is always written.
    if (held && *held >= lastId)
        return *held;
    AsIdFile(Path_, [&] { File_->WriteFromStart(IdFileTextOver(old, lastId)); });
    return lastId;
}

void TIdFile::PutBack(int64_t value)
{
    AsIdFile(Path_, [&] { File_->Replace(std::to_string(value)); });
}
