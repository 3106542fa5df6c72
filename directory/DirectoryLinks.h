#pragma once

// The links a LINKS directory holds (links.db) and has pending (validate.db):
// their ids and their addresses, read from the columns the directory's
// layout gives them, as an import must know them to number after them and
// to find what it would add twice. Addresses are compared as the directory
// reads them back (its escapes decoded, the line's end removed) with one
// trailing "/" removed, bytes otherwise exact.
//
// Memory stays small whatever the directory's size: an address is kept as a
// 128-bit hash of its key, never as its text, and an id as four bytes.

#include "platform/ByteStream.h"
#include "conversion/lines/DataLines.h"
#include "conversion/records/RecordEscapes.h"
#include "conversion/records/RecordLayout.h"
#include "conversion/records/RecordNumbers.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A record's id as the directory's Perl takes it, as a number: blanks
// before it and whatever follows its digits are passed over, and a field
// that starts with no number (a byte-order mark before the first record's
// id, a word) is 0. Ids beyond 32 bits are the largest one.
int32_t IdAsTheDirectoryReadsIt(std::string_view field);

// Calls `take(id, line)` for each line of a directory's record file but
// empty ones, the line without its CR LF (as the directory's Perl reads it
// on a system that keeps CR LF) and its id as the directory reads it, as
// long as `take` returns true. Throws what the source throws.
template <typename TTake>
void ForEachRecord(TByteSource& source, TRecordColumns columns, TTake take)
{
    TDataLines lines(source);
    std::string_view line;
    while (lines.ReadLine(line)) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.empty() && !take(IdAsTheDirectoryReadsIt(FieldAt(line, columns.Id)), line))
            return;
    }
}

struct TKnownLink {
    int32_t Id = 0;
    std::string_view File; // "links.db", "validate.db"
};

// A key's 128-bit hash: two keys with one hash are taken as one address,
// which happens by chance about once in 10^20 imports of a million links.
struct TKeyHash {
    uint64_t High = 0;
    uint64_t Low = 0;

    friend bool operator==(const TKeyHash&, const TKeyHash&) = default;
    friend auto operator<=>(const TKeyHash&, const TKeyHash&) = default;
};

// The key of an address as a value of the list or of a record: its hash
// without one trailing "/".
TKeyHash AddressKey(std::string_view url);

// A 64-bit hash of the values together, each told apart from the next.
uint64_t LinkFingerprint(std::initializer_list<std::string_view> values);

class TDirectoryLinks {
public:
    explicit TDirectoryLinks(TRecordColumns columns = {});

    // Adds the records of one of the directory's files, named `file` in
    // messages ("links.db" or "validate.db", kept by the caller). Throws what
    // the source throws.
    void Read(TByteSource& source, std::string_view file);

    std::optional<int32_t> LargestId() const { return LargestId_; }
    // A record whose id is within first..last, if one has one.
    std::optional<TKnownLink> IdWithin(int32_t first, int32_t last) const;
    // The first record whose address has this key, if one has.
    std::optional<TKnownLink> Find(const TKeyHash& key) const;

private:
    struct TEntry {
        TKeyHash Hash;
        int32_t Id = 0;
        uint32_t File = 0;
    };
    struct TId {
        int32_t Id = 0;
        uint32_t File = 0;
    };
    // Sorted after each Read, for lookups by binary search.
    void Sort();

    TRecordColumns Columns_;
    std::vector<std::string_view> Files_;
    std::optional<int32_t> LargestId_;
    std::vector<TEntry> ByHash_;
    std::vector<TId> WithoutAddress_; // records whose address is empty
    // Where the entries whose hashes start with each run of high bits
    // begin: a lookup reads one or two entries instead of searching them all.
    std::vector<uint32_t> Starts_;
    int StartBits_ = 0;
};

// The keys of one list seen so far, each with the line where it first came.
// A slot holds 88 bits of the key and 40 of the line in 16 bytes: a million
// links then take 32 MiB, and two keys alike in 88 bits come about once in
// 10^14 lists of a million links.
class TListKeys {
public:
    // The line of an earlier link with this key, or empty when it is new,
    // which is then kept with `line` (lines from 2^40 on, a list of a
    // hundred terabytes, are all told as the last of them).
    std::optional<int64_t> EarlierLine(const TKeyHash& key, int64_t line);

private:
    static constexpr uint64_t LineMask = (uint64_t(1) << 40) - 1;
    struct TSlot {
        uint64_t High = 0;
        uint64_t Rest = 0; // the key's low word's top 24 bits and the line; 0: empty
    };
    void Grow();

    std::vector<TSlot> Slots_;
    size_t Used_ = 0;
};
