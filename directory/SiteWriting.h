#pragma once

// The writing of an import that its check let through: its ids taken in
// the id file, each link written in the directory's values as the check
// took it, in the hold of links.db's lock that the check took, every record
// taken back out when a block fails; and, once the directory's scripts have
// had their turn where they may be at work, a look at what links.db holds of
// the records, those a rewrite took out written again once, the id file
// looked at again, and every id held twice named.

#include "conversion/run/RunEvents.h"
#include "directory/SettledImport.h"
#include "directory/SiteCheck.h"
#include "directory/SiteRecordCheck.h"
#include "directory/SiteResult.h"
#include "platform/ByteStream.h"

#include <functional>
#include <memory>
#include <string>

// Tells what the import waits for.
using TNotice = std::function<void(const std::string& text)>;

// Whether the directory's scripts were at work as the import took links.db's
// lock. A script reads links.db or the id file, then writes back within
// moments what it read: one may have read them just before the import and
// write after it, unseen by a look at once.
enum class TScripts {
    // Nothing changed lately: a look at once after the writing, and the
    // scripts' turn only where it shows one at work.
    Quiet,
    // A page build under way, or a file the scripts write changed lately:
    // they have their turn before the look.
    AtWork,
};

// As the directory stands now, links.db's lock just taken: a build under
// way, or links.db, the id file or validate.db changed within the moments a
// script takes from its read to its write.
TScripts ScriptsSeen(TFileSystem& fileSystem, const TSiteFiles& files);

// Writes the list into `linksDb`, locked since the check, reporting its links
// through `events`; fills result's run and what the look after the writing
// found.
void WriteCheckedList(const TSettledImport& import, const TSiteCheck& check, const TSiteRecordCheck& records,
    std::unique_ptr<TByteSink> linksDb, TScripts scripts, const TNotice& notice, TRunEvents& events,
    TSiteResult& result);
