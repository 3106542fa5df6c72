#pragma once

// The links a LINKS directory holds (links.db) and has pending (validate.db):
// their ids, the first field, and their addresses, the third, as an import
// must know them to number after them and to find what it would add twice.
// Addresses are compared as the directory's own duplicate report does: one
// trailing "/" removed, bytes otherwise exact.

#include "conversion/ByteStream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// The address as duplicates are found: one trailing "/" removed.
std::string_view DuplicateKey(std::string_view url);

struct TKnownLink {
    int32_t Id = 0;
    std::string File; // "links.db", "validate.db"
};

class TDirectoryLinks {
public:
    // Adds the records of one of the directory's files, named `file` in
    // messages. Throws what the source throws.
    void Read(TByteSource& source, std::string_view file);

    std::optional<int32_t> LargestId() const { return LargestId_; }
    // The file that holds a record with this id, if one does.
    const std::string* FileHoldingId(int32_t id) const;
    // The first record with this address, if one has it.
    const TKnownLink* FindUrl(std::string_view url) const;

private:
    std::optional<int32_t> LargestId_;
    std::unordered_map<int32_t, std::string> Ids_;
    std::unordered_map<std::string, TKnownLink> Urls_;
};
