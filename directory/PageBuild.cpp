#include "directory/PageBuild.h"

#include "conversion/base/Conversion.h"
#include "conversion/records/LinksDbSink.h"
#include "directory/SiteError.h"
#include "platform/Translation.h"

namespace {

// The copy that a build under way keeps beside `linksDb`.
std::string PageBuildCopyOf(const std::string& linksDb)
{
    return linksDb + ".bak";
}

}

bool PageBuildUnderWay(TFileSystem& fileSystem, const std::string& linksDb)
{
    // Whatever stands at that path counts, even a copy left behind with no build running.
    return fileSystem.LookAtPath(PageBuildCopyOf(linksDb)).Kind != TPathKind::Missing;
}

namespace {

// A build writes its copy from start to end at once, the first thing it
// does. One that stopped (on a links.db of 0 bytes the directory's build
// stops at once, leaving an empty copy) is waited for no longer.
void RefuseStoppedBuild(TFileSystem& fileSystem, const std::string& linksDb)
{
    TPathLook copy = fileSystem.LookAtPath(PageBuildCopyOf(linksDb));
    if (!copy.Modified || fileSystem.Now() - *copy.Modified < StoppedBuildAfter)
        return;
    // TRANSLATORS: %1 the copy of links.db that a page build works on, %2 seconds.
    throw ESiteError(Substitute(_("%1 has not changed for %2 s, so no page build is writing it: a build that "
                                  "stopped left it behind; once no build runs, remove it and import again"),
        { PageBuildCopyOf(linksDb),
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(fileSystem.Now() - *copy.Modified)
                    .count()) }));
}

}

void WaitForPageBuild(TFileSystem& fileSystem, const std::string& linksDb, std::chrono::milliseconds bound,
    const std::function<void(const std::string& text)>& notice, const std::function<bool()>& stopRequested)
{
    using namespace std::chrono;
    const auto start = fileSystem.Now();
    bool told = false;
    while (PageBuildUnderWay(fileSystem, linksDb)) {
        RefuseStoppedBuild(fileSystem, linksDb);
        if (stopRequested())
            throw ESiteError(_("stopped while waiting for the directory's page build"));
        const auto waited = fileSystem.Now() - start;
        if (waited >= bound)
            // TRANSLATORS: %1 seconds, %2 the copy of links.db that a page build works on.
            throw ESiteError(Substitute(_("the directory's page build has not ended within %1 s (%2 is still there); "
                                          "if no build runs, remove it and import again"),
                { std::to_string(bound.count() / 1000), PageBuildCopyOf(linksDb) }));
        if (!told && waited >= seconds(1)) {
            notice(Substitute(
                _("waiting for the directory's page build to end (%1 is there)"), { PageBuildCopyOf(linksDb) }));
            told = true;
        }
        fileSystem.Sleep(milliseconds(20));
    }
}

namespace {

// Opens links.db for the whole import: its lock held from the check to the
// last record.
std::unique_ptr<TByteSink> LockLinksDb(TFileSystem& fileSystem, const std::string& path)
{
    try {
        return LinksDbOpener([&](TMissingFile missing, TTurns turns) {
            return fileSystem.OpenToAppend(path, missing, turns);
        })(TMissingFile::Create, TTurns::WholeUse);
    } catch (const ELinkConversionError& failure) {
        throw ESiteFileError(path + ": " + failure.what());
    }
}

}

std::unique_ptr<TByteSink> LockLinksDbBetweenBuilds(TFileSystem& fileSystem, const std::string& linksDb,
    std::chrono::milliseconds bound, const std::function<void(const std::string& text)>& notice,
    const std::function<bool()>& stopRequested)
{
    for (;;) {
        WaitForPageBuild(fileSystem, linksDb, bound, notice, stopRequested);
        std::unique_ptr<TByteSink> locked = LockLinksDb(fileSystem, linksDb);
        if (!PageBuildUnderWay(fileSystem, linksDb) && locked->Identity() == fileSystem.LookAtPath(linksDb).Identity)
            return locked;
        locked->Close();
    }
}
