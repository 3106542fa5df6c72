#pragma once

// The directory's page build as an import meets it: while it runs, its copy
// links.db.bak stands beside links.db, and at its end the copy is renamed
// over links.db. It takes no lock, so records appended after its copy has
// read to the end go with the file the rename removes. An import waits for
// a build to end before it writes and after, and then looks for its records.

#include "platform/FileSystem.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

bool PageBuildUnderWay(TFileSystem& fileSystem, const std::string& linksDb);

// A copy unchanged for this long belongs to no build that still runs.
inline constexpr std::chrono::seconds StoppedBuildAfter { 30 };

// Returns once no build is under way, looking every 20 ms by the file
// system's clock. Says what it waits for through `notice` once it has
// waited a second. Throws ESiteError when the build has not ended within
// `bound`, when its copy has not changed for StoppedBuildAfter, or when
// `stopRequested` says so.
void WaitForPageBuild(TFileSystem& fileSystem, const std::string& linksDb, std::chrono::milliseconds bound,
    const std::function<void(const std::string& text)>& notice, const std::function<bool()>& stopRequested);

// links.db locked for a whole use at a moment no build is under way: a
// build's rename would take the file that the lock's descriptor writes to.
// Waits for a build as WaitForPageBuild does, and throws as it does;
// throws ESiteFileError for a links.db that cannot be locked.
std::unique_ptr<TByteSink> LockLinksDbBetweenBuilds(TFileSystem& fileSystem, const std::string& linksDb,
    std::chrono::milliseconds bound, const std::function<void(const std::string& text)>& notice,
    const std::function<bool()>& stopRequested);
