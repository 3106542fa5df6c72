#pragma once

// The writing of an import that its check let through: its ids taken in
// the id file, each link written in the directory's values as the check
// took it, in the hold of links.db's lock that the check took, every record
// taken back out when a block fails; and, once the directory's scripts have
// had their turn, a look at what links.db holds of the records, those a
// rewrite took out written again once, the id file looked at again, and
// every id held twice named.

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

// Writes the list into `linksDb`, locked since the check, reporting its links
// through `events`; fills result's run and what the look after the writing
// found.
void WriteCheckedList(const TSettledImport& import, const TSiteCheck& check, const TSiteRecordCheck& records,
    std::unique_ptr<TByteSink> linksDb, const TNotice& notice, TRunEvents& events, TSiteResult& result);
