#pragma once

// A LINKS directory's id file, linksid.txt: one decimal number, the last id
// the directory gave, without a line break. The directory's scripts take an
// exclusive advisory lock on it while they raise it; an import takes the
// same lock for the moment it raises the number past its ids, before it
// writes them, so that the directory's own forms wait for it and then go on
// after its records. The add form empties the file before it waits for the
// lock, so the lock is held for no longer.
//
// The number is raised, and written in place as the directory writes it:
// the file keeps its owner, group, permissions and links, so the
// directory's scripts can go on writing it whoever ran the import. Only a
// number that nobody gave is ever put back lower.

#include "platform/FileSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The number an id file's whole text holds, empty for none: digits only,
// leading zeros as the directory's Perl reads them, and a line break after
// them, as an editor leaves one. Throws ESiteError, naming `path`, for any
// other text.
std::optional<int64_t> ParseIdFileText(std::string_view text, const std::string& path);


// More than any number with its line break: a longer file is refused
// whole, and no more of it is read.
inline constexpr size_t LongestIdFileText = 4096;

// Refuses a text longer than an id file holds, as ParseIdFileText refuses
// one that is not a number.
void RefuseLongIdFileText(std::string_view text, const std::string& path);

// The number the file at `path` holds now, for a look that changes nothing;
// empty for a missing file. Throws ESiteError, also for a file that is not
// a regular one.
std::optional<int64_t> PeekIdFile(TFileSystem& fileSystem, const std::string& path);

class TIdFile {
public:
    // Locks the file, waiting for the directory's scripts. A missing file is
    // created empty, with the owner, group and permissions of `createdLike`
    // (links.db), so that the directory's scripts may write it; it holds no
    // number, and is removed again when this object goes without having
    // written it. Throws ESiteError when the file cannot be opened or locked,
    // or is no regular file.
    static TIdFile Lock(TFileSystem& fileSystem, const std::string& path, const std::string& createdLike);

    ~TIdFile();
    TIdFile(TIdFile&&) noexcept;
    TIdFile& operator=(TIdFile&&) noexcept;

    // The number the file holds, empty for a missing or empty file. Throws
    // ESiteError when it holds anything else.
    std::optional<int64_t> Read() const;

    // Makes the file hold at least `lastId`: a larger number already there
    // stays. Returns the number it holds now. Throws ESiteError.
    int64_t Raise(int64_t lastId);
    // Makes the file hold `value`, lower than what it holds: for a number
    // that nobody gave. Throws ESiteError.
    void PutBack(int64_t value);

private:
    TIdFile(std::string path, std::unique_ptr<TLockedFile> file);
    // The file's whole text, read under the lock.
    std::string Text() const;

    std::string Path_;
    std::unique_ptr<TLockedFile> File_;
};
