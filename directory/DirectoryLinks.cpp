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

uint64_t LinkFingerprint(std::initializer_list<std::string_view> values)
{
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    for (std::string_view value : values) {
        uint64_t length = value.size();
        XXH3_64bits_update(&state, &length, sizeof length);
        XXH3_64bits_update(&state, value.data(), value.size());
    }
    return XXH3_64bits_digest(&state);
}

TKeyHash AddressKey(std::string_view url)
{
    std::string_view key = DuplicateKey(url);
    XXH128_hash_t hash = XXH3_128bits(key.data(), key.size());
    return { hash.high64, hash.low64 };
}

namespace {

bool ByHash(const auto& left, const auto& right)
{
    return left.Hash < right.Hash;
}

}

TDirectoryLinks::TDirectoryLinks(TRecordColumns columns)
    : Columns_(columns)
{
}

void TDirectoryLinks::Read(TByteSource& source, std::string_view file)
{
    uint32_t fileIndex = static_cast<uint32_t>(Files_.size());
    Files_.push_back(file);
    ForEachRecord(source, Columns_, [&](int32_t id, std::string_view line) {
        LargestId_ = std::max(LargestId_.value_or(id), id);
        std::string_view address = FieldAt(line, Columns_.Url);
        if (address.empty()) {
            WithoutAddress_.push_back({ id, fileIndex });
            return true;
        }
        const char* end = address.data() + address.size();
        bool escaped = FindTildeOrBackquote(address.data(), end) != end;
        ByHash_.push_back({ AddressKey(escaped ? DecodedAsTheDirectory(address) : address), id, fileIndex });
        return true;
    });
    Sort();
}

// Hashes are spread evenly, so the entries are put in order by the high
// bits of their hashes first, in the order they were read, and each bucket
// then in order of the whole hash: linear time, and stable, as of records
// with one address the first read is the one named.
void TDirectoryLinks::Sort()
{
    // About eight entries a bucket: the starts, a quarter of a MiB for a
    // million addresses, stay in the processor's cache, and a lookup misses
    // it once, in the entries, whose bucket it then reads in one run.
    StartBits_ = 1;
    while (StartBits_ < 30 && (size_t(8) << StartBits_) < ByHash_.size())
        ++StartBits_;
    auto bucketOf = [this](const TEntry& entry) { return entry.Hash.High >> (64 - StartBits_); };
    Starts_.assign((size_t(1) << StartBits_) + 1, 0);
    for (const TEntry& entry : ByHash_)
        ++Starts_[bucketOf(entry) + 1];
    for (size_t bucket = 1; bucket < Starts_.size(); ++bucket)
        Starts_[bucket] += Starts_[bucket - 1];
    std::vector<TEntry> sorted(ByHash_.size());
    for (const TEntry& entry : ByHash_)
        sorted[Starts_[bucketOf(entry)]++] = entry;
    // Each start is now its bucket's end, the next one's start.
    std::copy_backward(Starts_.begin(), Starts_.end() - 1, Starts_.end());
    Starts_[0] = 0;
    for (size_t bucket = 0; bucket + 1 < Starts_.size(); ++bucket) {
        for (uint32_t at = Starts_[bucket] + 1; at < Starts_[bucket + 1]; ++at) {
            for (uint32_t before = at; before > Starts_[bucket] && ByHash(sorted[before], sorted[before - 1]); --before)
                std::swap(sorted[before], sorted[before - 1]);
        }
    }
    ByHash_ = std::move(sorted);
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
    for (const TEntry& entry : ByHash_)
        take(entry.Id, entry.File);
    for (const TId& entry : WithoutAddress_)
        take(entry.Id, entry.File);
    if (!found)
        return std::nullopt;
    return TKnownLink { found->Id, Files_[found->File] };
}

std::optional<TKnownLink> TDirectoryLinks::Find(const TKeyHash& key) const
{
    if (Starts_.empty())
        return std::nullopt;
    size_t bucket = key.High >> (64 - StartBits_);
    for (uint32_t at = Starts_[bucket]; at < Starts_[bucket + 1]; ++at) {
        const TEntry& entry = ByHash_[at];
        if (entry.Hash == key)
            return TKnownLink { entry.Id, Files_[entry.File] };
        if (key < entry.Hash)
            break;
    }
    return std::nullopt;
}

std::optional<int64_t> TListKeys::EarlierLine(const TKeyHash& key, int64_t line)
{
    if ((Used_ + 1) * 4 > Slots_.size() * 3)
        Grow();
    size_t mask = Slots_.size() - 1;
    const uint64_t keyRest = key.Low & ~LineMask;
    for (size_t at = key.High & mask;; at = (at + 1) & mask) {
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

void TListKeys::Grow()
{
    std::vector<TSlot> old = std::exchange(Slots_, std::vector<TSlot>(std::max<size_t>(64, Slots_.size() * 2)));
    size_t mask = Slots_.size() - 1;
    for (const TSlot& slot : old) {
        if (slot.Rest == 0)
            continue;
        size_t at = slot.High & mask;
        while (Slots_[at].Rest != 0)
            at = (at + 1) & mask;
        Slots_[at] = slot;
    }
}
