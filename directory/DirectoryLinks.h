#pragma once

// The links a LINKS directory holds (links.db) and has pending (validate.db):
// their ids and their addresses, read from the columns the directory's
// layout gives them, as an import must know them to number after them and
// to find what it would add twice. Addresses are compared as the directory
// reads them back (its escapes decoded, the line's end removed) with one
// trailing "/" removed, bytes otherwise exact.
//
// Memory stays small whatever the directory's size: an address is kept as
// 95 bits of a hash of its key, never as its text, with its id in 16 bytes.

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

// A key's 128-bit hash. The directory's links keep 95 bits of it and the
// list's 88: two keys alike in those are taken as one address, which
// happens by chance about once in 10^16 imports of a million links into a
// million.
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

// The first of `slots` to look at for a key whose hash begins with `high`:
// the slots taken in proportion, so that a table has the size its entries
// need, not the next power of two.
inline size_t HomeSlot(uint64_t high, size_t slots)
{
    return static_cast<size_t>(((high >> 32) * slots) >> 32);
}

// The records of the directory's files (links.db, then validate.db), 16
// bytes a record in a table made once at its size where the caller knows
// the files' sizes, and looked up in one or two reads of memory.
class TDirectoryLinks {
public:
    explicit TDirectoryLinks(TRecordColumns columns = {});

    // Room for the records of the files to be read, `bytes` of them in all,
    // made once the first lines have shown how long a record is.
    void ExpectBytes(uint64_t bytes);
    // Adds the records of one of the directory's files, named `file` in
    // messages ("links.db" or "validate.db", kept by the caller); at most
    // two files. Throws what the source throws.
    void Read(TByteSource& source, std::string_view file);
    // The same a line at a time, for a reader that reads the file for more
    // than its records: each line as TDataLines gives it, without its LF,
    // between StartFile and EndFile.
    void StartFile(std::string_view file);
    void Add(std::string_view line);
    void EndFile();

    std::optional<int32_t> LargestId() const { return LargestId_; }
    // The number of records read.
    uint64_t Records() const { return Records_; }
    // A record whose id is within first..last, if one has one.
    std::optional<TKnownLink> IdWithin(int32_t first, int32_t last) const;
    // The first record read whose address has this key, if one has.
    std::optional<TKnownLink> Find(const TKeyHash& key) const;
    // Asks memory for the slot where Find starts for `key`, so that a Find
    // a little later does not wait for it.
    void Prefetch(const TKeyHash& key) const;

private:
    // A record whose address is not empty: 95 bits of its key's hash, the
    // file it is in and its id. A slot whose hash words are both 0 is free.
    struct TEntry {
        uint64_t High = 0;
        uint32_t LowAndFile = 0; // the hash's low word's top 31 bits, and the file in the lowest
        int32_t Id = 0;
    };
    struct TId {
        int32_t Id = 0;
        uint32_t File = 0;
    };
    static TEntry EntryOf(const TKeyHash& key, uint32_t file, int32_t id);
    static bool SameKey(const TEntry& left, const TEntry& right)
    {
        return left.High == right.High && (left.LowAndFile >> 1) == (right.LowAndFile >> 1);
    }
    // Slots for `entries` and no fewer than those in use, every entry put
    // in again.
    void Resize(uint64_t entries);
    void Insert(const TEntry& entry);
    // Past the first lines of a file, room for what its size says follows.
    void Plan();

    TRecordColumns Columns_;
    std::vector<std::string_view> Files_;
    std::optional<int32_t> LargestId_;
    uint64_t Records_ = 0;
    // Open addressing, each key's entries in the order read from its home
    // slot on; at most seven in ten slots in use.
    std::vector<TEntry> Slots_;
    uint64_t Used_ = 0;
    // The entries read last, their slots asked of memory ahead, put in by
    // the time a few more have been read: one slot missed at a time would
    // leave reading to wait for memory once a record.
    static constexpr size_t Ahead = 16;
    TEntry Pending_[Ahead];
    size_t PendingFrom_ = 0;
    size_t PendingCount_ = 0;
    std::vector<TId> WithoutAddress_; // records whose address is empty
    // What ExpectBytes was told, and the bytes of the lines seen so far.
    uint64_t ExpectedBytes_ = 0;
    uint64_t BytesSeen_ = 0;
    bool Planned_ = true;
};

// The keys of one list seen so far, each with the line where it first came.
// A slot holds 88 bits of the key and 40 of the line in 16 bytes, at most
// seven in ten slots in use: a million links then take 23 MiB, and two keys
// alike in 88 bits come about once in 10^14 lists of a million links.
class TListKeys {
public:
    // Room for `links` keys at once, so that a list of the size expected
    // never grows its table.
    explicit TListKeys(uint64_t links = 0);
    // Room for `links` keys in all, made now where the table has less.
    void Expect(uint64_t links);

    // The line of an earlier link with this key, or empty when it is new,
    // which is then kept with `line` (lines from 2^40 on, a list of a
    // hundred terabytes, are all told as the last of them).
    std::optional<int64_t> EarlierLine(const TKeyHash& key, int64_t line);
    // Asks memory for the slot where EarlierLine starts for `key`.
    void Prefetch(const TKeyHash& key) const;

private:
    static constexpr uint64_t LineMask = (uint64_t(1) << 40) - 1;
    struct TSlot {
        uint64_t High = 0;
        uint64_t Rest = 0; // the key's low word's top 24 bits and the line; 0: empty
    };
    void Resize(uint64_t keys);

    std::vector<TSlot> Slots_;
    size_t Used_ = 0;
};
