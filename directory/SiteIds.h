#pragma once

// The id file's protocol as an import keeps it: its ids taken in the id
// file before the first record is written, and, once the directory's add
// form has had its turn after the writing, the id file looked at again and
// every id held twice in links.db and validate.db named.

#include "directory/DirectoryLinks.h"
#include "directory/SettledImport.h"
#include "directory/SiteCheck.h"
#include "directory/SiteResult.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Ids seen in the directory's files, to find those held twice: four bytes
// a record, sorted once.
class THeldIds {
public:
    void Add(int32_t id)
    {
        // What the directory reads as no number is no id it gave.
        if (id > 0)
            Ids_.push_back(id);
        Largest_ = std::max(Largest_, id);
    }
    int32_t Largest() const { return Largest_; }

    // Room for `ids` at once.
    void Reserve(size_t ids) { Ids_.reserve(ids); }

    // The ids held more than once, the first `shown`, and how many.
    std::pair<std::vector<int32_t>, int64_t> HeldTwice(size_t shown)
    {
        // The directory numbers its records in order: most often they are.
        if (!std::is_sorted(Ids_.begin(), Ids_.end()))
            std::sort(Ids_.begin(), Ids_.end());
        std::vector<int32_t> twice;
        int64_t count = 0;
        for (size_t at = 1; at < Ids_.size(); ++at) {
            if (Ids_[at] != Ids_[at - 1] || (at >= 2 && Ids_[at] == Ids_[at - 2]))
                continue;
            if (twice.size() < shown)
                twice.push_back(Ids_[at]);
            ++count;
        }
        return { twice, count };
    }

private:
    std::vector<int32_t> Ids_;
    int32_t Largest_ = 0;
};

// ForEachRecord over the directory's file at `path`; nothing for a missing one.
void ForEachRecordIn(TFileSystem& fileSystem, const std::string& path, TRecordColumns columns,
    const std::function<bool(int32_t id, std::string_view line)>& take);

// The import's ids taken before its first record is written: the id file
// goes past them under its lock, held for that moment only (the add form
// empties the file before it waits for the lock, so a long hold would leave
// it empty for the next visitor to read). A run that then ends part-way, by
// a failure, a signal or SIGKILL, leaves a gap of ids, never an id that the
// directory gives again.
struct TTakenIds {
    int32_t Before = 0; // the number before the first id
    // Whether the id file held, under its lock, what it held at the check,
    // and a number where it is there: the add form empties it before it
    // waits for the lock and writes its number once it has it, so another
    // number, or an empty file, is a form at work.
    bool IdFileAsChecked = true;
};
TTakenIds TakeIds(const TSettledImport& import, const TSiteCheck& check, TRecordColumns columns, TSiteResult& result);

// The records with the ids of result.Collisions, a few of each, from both files.
void NameHolders(const TSettledImport& import, TRecordColumns columns, TSiteResult& result);

// Once the add form has had its turn: its number, read before the import,
// may have lowered the id file, or, written over the start of the
// import's longer one, left a number that nobody gave. Either is mended;
// the number is never taken below an id in use. Under links.db's lock, so
// that no other import takes ids meanwhile.
void LookAgainAtTheIdFile(const TSettledImport& import, int64_t inUse, TSiteResult& result);
