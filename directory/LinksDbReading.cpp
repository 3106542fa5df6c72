#include "directory/LinksDbReading.h"

#include "conversion/lines/DataLines.h"
#include "directory/SiteFiles.h"

#include <chrono>

namespace {

// Two looks at a file that has not changed give its time of change on the
// steady clock a little apart, as each reads both clocks anew; a change of
// the file within this of the one before it, to the same length, would go
// unseen.
constexpr auto SameMoment = std::chrono::milliseconds(1);

bool LooksAlike(const TPathLook& before, const TPathLook& after)
{
    if (before.Kind != after.Kind || before.Identity != after.Identity || before.Size != after.Size
        || before.Modified.has_value() != after.Modified.has_value())
        return false;
    return !before.Modified || std::chrono::abs(*after.Modified - *before.Modified) <= SameMoment;
}

}

bool TLinksDbReading::Unchanged(TFileSystem& fileSystem, const std::string& path) const
{
    return Look && LooksAlike(*Look, fileSystem.LookAtPath(path));
}

TLinksDbReading ReadLinksDb(TFileSystem& fileSystem, const std::string& path, std::optional<TRecordColumns> columns)
{
    TLinksDbReading reading;
    const TPathLook before = fileSystem.LookAtPath(path);
    if (columns) {
        reading.Columns = *columns;
        reading.Links.emplace(*columns);
        reading.Links->ExpectBytes(before.Size.value_or(0));
        reading.Links->StartFile("links.db");
    }
    TEncodingEvidence evidence;
    ReadSiteFile(fileSystem, path, [&](TByteSource& source) {
        TCountedSource counted(source);
        TDataLines lines(counted);
        std::string_view line;
        try {
            while (lines.ReadLine(line)) {
                evidence.Take(line);
                if (lines.LineEndedByLineFeed())
                    reading.LastLineEnd = line.ends_with('\r') ? TLineEnd::CrLf : TLineEnd::Lf;
                if (reading.Links)
                    reading.Links->Add(line);
            }
        } catch (const ELinkConversionError& failure) {
            if (failure.Kind() != TFailureKind::InputReadFailed)
                throw;
            throw ELinksDbReadFailed(path + ": " + failure.what());
        }
        reading.Bytes = counted.Bytes();
        reading.EndsInLineBreak = counted.EndsInLineBreak();
    });
    if (reading.Links)
        reading.Links->EndFile();
    reading.Encoding = evidence.Verdict();
    const TPathLook after = fileSystem.LookAtPath(path);
    if (LooksAlike(before, after) && after.Size.value_or(0) == reading.Bytes)
        reading.Look = after;
    return reading;
}
