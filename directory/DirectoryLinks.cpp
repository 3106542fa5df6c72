#include "directory/DirectoryLinks.h"

#include "conversion/scan/ScanKernel.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <utility>

namespace {

// The address as duplicates are found: one trailing "/" removed.
std::string_view DuplicateKey(std::string_view url)
{
    if (url.ends_with('/'))
        url.remove_suffix(1);
    return url;
}

}

int32_t IdAsTheDirectoryReadsIt(std::string_view field)
{
    size_t at = 0;
    while (at < field.size() && (field[at] == ' ' || (field[at] >= '\t' && field[at] <= '\r')))
        ++at;
    const bool negative = at < field.size() && field[at] == '-';
    if (at < field.size() && (field[at] == '-' || field[at] == '+'))
        ++at;
    int64_t value = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (field[at] - '0'), int64_t(INT32_MAX) + 1);
    return static_cast<int32_t>(negative ? -value : std::min<int64_t>(value, INT32_MAX));
}

// Each value hashed on its own, seeded with the hash of those before it: a
// value's length goes into its own hash, so values are told apart, and a
// short value costs a few instructions where a hash state would cost its
// set-up.
uint64_t LinkFingerprint(std::initializer_list<std::string_view> values)
{
    uint64_t hash = 0;
    for (std::string_view value : values)
        hash = XXH3_64bits_withSeed(value.data(), value.size(), hash);
    return hash;
}

TKeyHash AddressKey(std::string_view url)
{
    std::string_view key = DuplicateKey(url);
    XXH128_hash_t hash = XXH3_128bits(key.data(), key.size());
    return { hash.high64, hash.low64 };
}

namespace {

// The slots a table of `entries` takes: seven in ten in use at most.
size_t SlotsFor(uint64_t entries)
{
    return static_cast<size_t>(std::max<uint64_t>(64, entries * 10 / 7 + 1));
}

bool Crowded(uint64_t used, size_t slots)
{
    return (used + 1) * 10 > uint64_t(slots) * 7;
}

// The lines of a file before its records' length is taken to plan the table.
constexpr uint64_t LinesToPlanBy = 1024;

// `count` times `whole` over `part`, without overflow.
uint64_t ScaledBy(uint64_t count, uint64_t whole, uint64_t part)
{
    return static_cast<uint64_t>(static_cast<double>(count) * (static_cast<double>(whole) / static_cast<double>(part)));
}

}

TDirectoryLinks::TDirectoryLinks(TRecordColumns columns)
    : Columns_(columns)
{
}

void TDirectoryLinks::ExpectBytes(uint64_t bytes)
{
    ExpectedBytes_ = bytes;
    Planned_ = false;
}

void TDirectoryLinks::StartFile(std::string_view file)
{
    Files_.push_back(file);
}

void TDirectoryLinks::Read(TByteSource& source, std::string_view file)
{
    StartFile(file);
    TDataLines lines(source);
    std::string_view line;
    while (lines.ReadLine(line))
        Add(line);
    EndFile();
}

void TDirectoryLinks::EndFile()
{
    for (; PendingCount_ > 0; --PendingCount_, PendingFrom_ = (PendingFrom_ + 1) % Ahead)
        Insert(Pending_[PendingFrom_]);
}

TDirectoryLinks::TEntry TDirectoryLinks::EntryOf(const TKeyHash& key, uint32_t file, int32_t id)
{
    // Both hash words 0 mark a free slot: a key's high word is never 0.
    return { key.High != 0 ? key.High : 1, static_cast<uint32_t>(key.Low >> 33) << 1 | file, id };
}

void TDirectoryLinks::Add(std::string_view line)
{
    BytesSeen_ += line.size() + 1;
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (line.empty())
        return;
    const int32_t id = IdAsTheDirectoryReadsIt(FieldAt(line, Columns_.Id));
    const uint32_t file = static_cast<uint32_t>(Files_.size() - 1);
    LargestId_ = std::max(LargestId_.value_or(id), id);
    ++Records_;
    if (!Planned_ && Records_ >= LinesToPlanBy)
        Plan();
    std::string_view address = FieldAt(line, Columns_.Url);
    if (address.empty()) {
        WithoutAddress_.push_back({ id, file });
        return;
    }
    const char* end = address.data() + address.size();
    bool escaped = FindTildeOrBackquote(address.data(), end) != end;
    TEntry entry = EntryOf(AddressKey(escaped ? DecodedAsTheDirectory(address) : address), file, id);
    if (PendingCount_ == Ahead) {
        Insert(Pending_[PendingFrom_]);
        PendingFrom_ = (PendingFrom_ + 1) % Ahead;
        --PendingCount_;
    }
    if (!Slots_.empty())
        __builtin_prefetch(&Slots_[HomeSlot(entry.High, Slots_.size())], 1);
    Pending_[(PendingFrom_ + PendingCount_++) % Ahead] = entry;
}

void TDirectoryLinks::Insert(const TEntry& entry)
{
    if (Crowded(Used_, Slots_.size()))
        Resize(ExpectedBytes_ > BytesSeen_ ? ScaledBy(Used_, ExpectedBytes_, BytesSeen_) + LinesToPlanBy
                                           : Used_ * 3 / 2);
    size_t at = HomeSlot(entry.High, Slots_.size());
    while (Slots_[at].High != 0 || Slots_[at].LowAndFile != 0)
        at = at + 1 == Slots_.size() ? 0 : at + 1;
    Slots_[at] = entry;
    ++Used_;
}

// The files' size over the bytes of their first lines, a little more.
void TDirectoryLinks::Plan()
{
    Planned_ = true;
    if (BytesSeen_ > 0 && ExpectedBytes_ > BytesSeen_)
        Resize(ScaledBy(Records_, ExpectedBytes_, BytesSeen_) * 21 / 20 + LinesToPlanBy);
}

void TDirectoryLinks::Resize(uint64_t entries)
{
    std::vector<TEntry> old = std::exchange(Slots_, std::vector<TEntry>(SlotsFor(std::max(entries, Used_))));
    if (old.empty())
        return;
    // From a free slot on, so that each run of taken slots is put in again
    // in its order, and entries of one key keep the order they were read in.
    size_t free = 0;
    while (old[free].High != 0 || old[free].LowAndFile != 0)
        ++free;
    for (size_t step = 1; step <= old.size(); ++step) {
        const TEntry& entry = old[(free + step) % old.size()];
        if (entry.High == 0 && entry.LowAndFile == 0)
            continue;
        size_t at = HomeSlot(entry.High, Slots_.size());
        while (Slots_[at].High != 0 || Slots_[at].LowAndFile != 0)
            at = at + 1 == Slots_.size() ? 0 : at + 1;
        Slots_[at] = entry;
    }
}

// Asked once an import, for an explicit start only: a look at every entry
// costs less than memory kept for an index by id.
std::optional<TKnownLink> TDirectoryLinks::IdWithin(int32_t first, int32_t last) const
{
    std::optional<TId> found;
    auto take = [&](int32_t id, uint32_t file) {
        if (id >= first && id <= last && (!found || std::pair(id, file) < std::pair(found->Id, found->File)))
            found = TId { id, file };
    };
    for (const TEntry& entry : Slots_) {
        if (entry.High != 0 || entry.LowAndFile != 0)
            take(entry.Id, entry.LowAndFile & 1);
    }
    for (const TId& entry : WithoutAddress_)
        take(entry.Id, entry.File);
    if (!found)
        return std::nullopt;
    return TKnownLink { found->Id, Files_[found->File] };
}

std::optional<TKnownLink> TDirectoryLinks::Find(const TKeyHash& key) const
{
    if (Slots_.empty())
        return std::nullopt;
    const TEntry sought = EntryOf(key, 0, 0);
    for (size_t at = HomeSlot(sought.High, Slots_.size());; at = at + 1 == Slots_.size() ? 0 : at + 1) {
        const TEntry& entry = Slots_[at];
        if (entry.High == 0 && entry.LowAndFile == 0)
            return std::nullopt;
        if (SameKey(entry, sought))
            return TKnownLink { entry.Id, Files_[entry.LowAndFile & 1] };
    }
}

void TDirectoryLinks::Prefetch(const TKeyHash& key) const
{
    if (!Slots_.empty())
        __builtin_prefetch(&Slots_[HomeSlot(EntryOf(key, 0, 0).High, Slots_.size())]);
}

TListKeys::TListKeys(uint64_t links)
{
    if (links > 0)
        Resize(links);
}

std::optional<int64_t> TListKeys::EarlierLine(const TKeyHash& key, int64_t line)
{
    if (Crowded(Used_, Slots_.size()))
        Resize(std::max<uint64_t>(64, Used_ * 3 / 2));
    const uint64_t keyRest = key.Low & ~LineMask;
    for (size_t at = HomeSlot(key.High, Slots_.size());; at = at + 1 == Slots_.size() ? 0 : at + 1) {
        TSlot& slot = Slots_[at];
        if (slot.Rest == 0) {
            slot = { key.High, keyRest | static_cast<uint64_t>(std::clamp<int64_t>(line, 1, LineMask)) };
            ++Used_;
            return std::nullopt;
        }
        if (slot.High == key.High && (slot.Rest & ~LineMask) == keyRest)
            return static_cast<int64_t>(slot.Rest & LineMask);
    }
}

void TListKeys::Expect(uint64_t links)
{
    if (SlotsFor(links) > Slots_.size())
        Resize(links);
}

void TListKeys::Prefetch(const TKeyHash& key) const
{
    if (!Slots_.empty())
        __builtin_prefetch(&Slots_[HomeSlot(key.High, Slots_.size())]);
}

void TListKeys::Resize(uint64_t keys)
{
    std::vector<TSlot> old = std::exchange(Slots_, std::vector<TSlot>(SlotsFor(std::max<uint64_t>(keys, Used_))));
    for (const TSlot& slot : old) {
        if (slot.Rest == 0)
            continue;
        size_t at = HomeSlot(slot.High, Slots_.size());
        while (Slots_[at].Rest != 0)
            at = at + 1 == Slots_.size() ? 0 : at + 1;
        Slots_[at] = slot;
    }
}
