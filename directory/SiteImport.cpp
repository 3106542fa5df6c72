#include "directory/SiteImport.h"

#include "directory/PageBuild.h"
#include "directory/SiteWriting.h"

#include <memory>
#include <utility>

void ImportIntoSite(const TSettledImport& import, TSiteEvents& events)
{
    // A build is waited for before the check, the writing and the look
    // after it: the user is told once.
    TNotice notice = [told = false, &events](const std::string& text) mutable {
        if (!std::exchange(told, true))
            events.Waiting(text);
    };
    auto lockBetweenBuilds = [&] {
        return LockLinksDbBetweenBuilds(
            *import.FileSystem, import.Files.LinksDb, import.PageBuildWait, notice, import.StopRequested);
    };
    TSiteResult result;
    TSiteRecordCheck records(*import.FileSystem, import.Files, import.ColumnMappings, import.ColumnTexts, import.Encoding);
    // Whether a script may be writing what it read before the lock, as
    // the lock is taken.
    TScripts scripts = ScriptsSeen(*import.FileSystem, import.Files);
    std::unique_ptr<TByteSink> linksDb = lockBetweenBuilds();
    if (scripts == TScripts::Quiet)
        scripts = ScriptsSeen(*import.FileSystem, import.Files);
    import.HoldStops();
    result.Check = CheckSiteImport(import, records);
    events.Checked(result.Check);
    if (!result.Check.Problems.Empty() || result.Check.LinksToWrite == 0) {
        linksDb->Close();
        events.Ended(result);
        return;
    }
    result.Written = true;
    // A build that began during the check leaves the same records in a new
    // file: the import writes to that one.
    if (PageBuildUnderWay(*import.FileSystem, import.Files.LinksDb)
        || linksDb->Identity() != import.FileSystem->LookAtPath(import.Files.LinksDb).Identity) {
        linksDb->Close();
        linksDb = lockBetweenBuilds();
        scripts = TScripts::AtWork;
    }
    WriteCheckedList(import, result.Check, records, std::move(linksDb), scripts, notice, events, result);
    events.Ended(result);
}
