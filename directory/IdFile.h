#pragma once

// A LINKS directory's id file, linksid.txt: one decimal number, the last id
// the directory gave, without a line break. The directory's scripts take an
// exclusive advisory lock on it while they read and raise it; an import
// holds the same lock from its look at the number to its update, so that the
// directory's own forms wait for it and then go on after its records.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The number an id file's text holds, empty for none; a line break after it,
// as an editor leaves one, is no fault. Throws ESiteError, naming `path`,
// for any other text.
std::optional<int64_t> ParseIdFileText(std::string_view text, const std::string& path);

// The number the file at `path` holds now, read without a lock, for a look
// that changes nothing; empty for a missing file. Throws ESiteError.
std::optional<int64_t> PeekIdFile(const std::string& path);

class TIdFile {
public:
    // Locks the file, waiting for the directory's scripts. A missing file is
    // created empty, so that other imports wait for this one too; it holds
    // no number, and is removed again when this object goes without having
    // replaced it. Throws ESiteError when the file cannot be opened or
    // locked.
    static TIdFile Lock(const std::string& path);

    ~TIdFile();
    TIdFile(TIdFile&&) noexcept;
    TIdFile& operator=(TIdFile&&) noexcept;

    // The number the file holds, empty for a missing or empty file. Throws
    // ESiteError when it holds anything else.
    std::optional<int64_t> Read() const;

    // Makes the file hold `lastId`, so that no reader ever sees it half
    // written: on POSIX a new file in the same folder, with the old one's
    // permissions, renamed over it; on Windows, where the lock keeps readers
    // out, the number written in place. Throws ESiteError.
    void Replace(int32_t lastId);

private:
    struct TNative;
    explicit TIdFile(std::unique_ptr<TNative> native);
    std::unique_ptr<TNative> Native_;
};
