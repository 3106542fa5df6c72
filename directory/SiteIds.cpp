#include "directory/SiteIds.h"

#include "directory/IdFile.h"
#include "directory/SiteError.h"
#include "directory/SiteFiles.h"
#include "platform/Translation.h"

#include <algorithm>

namespace {

// The number before the first id, under the id file's lock: after the
// largest of the id file, the check's look at the directory and the pending
// links as they were just before the lock, one id left free. (The add form
// raises the id file before it adds its link to validate.db.)
int32_t StartUnderLock(const TSettledImport& import, const TSiteCheck& check, std::optional<int64_t> idFileHolds,
    int32_t largestPending)
{
    if (import.StartNumber)
        return *import.StartNumber;
    int64_t largest = std::max({ check.LargestKnownId, idFileHolds.value_or(0), int64_t(largestPending) }) + 1;
    if (largest + check.LinksToWrite > LargestId)
        throw ESiteError(
            Substitute(_("the ids after %1 would pass the largest, 2147483647"), { std::to_string(largest) }));
    return static_cast<int32_t>(largest);
}

}

void ForEachRecordIn(TFileSystem& fileSystem, const std::string& path, TRecordColumns columns,
    const std::function<bool(int32_t id, std::string_view line)>& take)
{
    ReadSiteFile(fileSystem, path, [&](TByteSource& source) { ForEachRecord(source, columns, take); });
}

TTakenIds TakeIds(const TSettledImport& import, const TSiteCheck& check, TRecordColumns columns, TSiteResult& result)
{
    int32_t largestPending = 0;
    ForEachRecordIn(*import.FileSystem, import.Files.Validate, columns, [&](int32_t id, std::string_view) {
        largestPending = std::max(largestPending, id);
        return true;
    });
    const bool there = import.FileSystem->LookAtPath(import.Files.IdFile).Kind != TPathKind::Missing;
    TIdFile idFile = TIdFile::Lock(*import.FileSystem, import.Files.IdFile, import.Files.LinksDb);
    std::optional<int64_t> holds = idFile.Read();
    TTakenIds taken { StartUnderLock(import, check, holds, largestPending),
        holds == check.IdFileAtCheck && (holds || !there) };
    result.IdFileValue = idFile.Raise(int64_t(taken.Before) + check.LinksToWrite);
    return taken;
}

void NameHolders(const TSettledImport& import, TRecordColumns columns, TSiteResult& result)
{
    constexpr size_t HoldersShown = 4;
    for (const std::string* file : { &import.Files.LinksDb, &import.Files.Validate }) {
        ForEachRecordIn(*import.FileSystem, *file, columns, [&](int32_t id, std::string_view line) {
            auto held = std::lower_bound(result.Collisions.begin(), result.Collisions.end(), id,
                [](const TIdCollision& collision, int32_t value) { return collision.Id < value; });
            if (held != result.Collisions.end() && held->Id == id && held->Holders.size() < HoldersShown)
                held->Holders.push_back({ *file, DecodedAsTheDirectory(FieldAt(line, columns.Url)) });
            return true;
        });
    }
}

void LookAgainAtTheIdFile(const TSettledImport& import, int64_t inUse, TSiteResult& result)
{
    TIdFile idFile = TIdFile::Lock(*import.FileSystem, import.Files.IdFile, import.Files.LinksDb);
    std::optional<int64_t> held = idFile.Read();
    // A form that read the largest number writes one more.
    if (held && *held > inUse + 1) {
        idFile.PutBack(inUse);
        result.IdFileNobodysNumber = held;
        result.IdFileValue = inUse;
        return;
    }
    result.IdFileValue = idFile.Raise(inUse);
}

