#include "directory/PageBuild.h"

#include "directory/SiteError.h"

std::string PageBuildCopyOf(const std::string& linksDb)
{
    return linksDb + ".bak";
}

bool PageBuildUnderWay(TFileSystem& fileSystem, const std::string& linksDb)
{
    return fileSystem.LookAtPath(PageBuildCopyOf(linksDb)).Kind != TPathKind::Missing;
}

void WaitForPageBuild(TFileSystem& fileSystem, const std::string& linksDb, std::chrono::milliseconds bound,
    const std::function<void(const std::string& text)>& notice, const std::function<bool()>& stopRequested)
{
    using namespace std::chrono;
    const auto start = fileSystem.Now();
    bool told = false;
    while (PageBuildUnderWay(fileSystem, linksDb)) {
        if (stopRequested())
            throw ESiteError("stopped while waiting for the directory's page build");
        const auto waited = fileSystem.Now() - start;
        if (waited >= bound)
            throw ESiteError("the directory's page build has not ended within " + std::to_string(bound.count() / 1000)
                + " s (" + PageBuildCopyOf(linksDb) + " is still there); if no build runs, remove it and import again");
        if (!told && waited >= seconds(1)) {
            notice("waiting for the directory's page build to end (" + PageBuildCopyOf(linksDb) + " is there)");
            told = true;
        }
        fileSystem.Sleep(milliseconds(20));
    }
}
