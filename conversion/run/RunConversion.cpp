#include "conversion/run/RunConversion.h"

#include "conversion/lines/InputSource.h"
#include "conversion/records/LinksDbSink.h"
#include "conversion/records/LinksDbWriter.h"
#include "conversion/records/RecordLineFormat.h"
#include "platform/Translation.h"

std::unique_ptr<TByteSource> OpenRunInput(const TRunRequest& request)
{
    TFileSystem& files = *request.FileSystem;
    return TInputSource::Open([&] {
        return request.InputPath == StandardInputPath ? files.OpenStandardInput()
                                                      : files.OpenToRead(request.InputPath, TFileKinds::Any);
    });
}

namespace {

// The failure in flight, for a catch block.
TRunFailure CurrentFailure()
{
    try {
        throw;
    } catch (const ELinkConversionError& failure) {
        return { failure.Kind(), failure.what(), failure.Line() };
    } catch (const std::exception& failure) {
        return { std::nullopt, failure.what(), 0 };
    } catch (...) {
        return { std::nullopt, _("unknown failure"), 0 };
    }
}

// A list converted into itself would read its own new records back.
void RefuseSameFile(const TLinkSource& reader, const TLinksDbWriter& writer)
{
    std::optional<TFileIdentity> input = reader.Identity();
    if (input && input == writer.Identity())
        throw ELinkConversionError(TFailureKind::InputIsLinksDb);
}

// The counter raised by one, wrapping from the largest number to the least.
int32_t NextRecordNumber(int32_t number)
{
    return static_cast<int32_t>(static_cast<uint32_t>(number) + 1u);
}

// The counter's value after `count` raises from `first` minus one.
int32_t NumberAfter(int32_t first, int64_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(count - 1));
}

}

void RunConversion(const TRunRequest& request, TRunPlan& plan, TRunEvents& events)
{
    events.Started();

    TRunSummary summary;
    std::unique_ptr<TLinkSource> source = request.MakeLinkSource();
    TLinkSource& reader = *source;
    TLinksDbWriter writer(TRecordLineFormat(plan.Layout(), request.Values, plan.LinkValues()), request.LineEnd);
    TLinkText link;
    try {
        plan.Begin();
        reader.Open([&] { return OpenRunInput(request); });
        writer.Open(LinksDbOpener([&](TMissingFile missing, TTurns turns) { return plan.OpenLinksDb(request, missing, turns); }),
            plan.Turns());
        RefuseSameFile(reader, writer);
        int32_t counter = plan.NumberBeforeFirst(writer);
        summary.FirstNumber = NextRecordNumber(counter);
        while (!reader.AtEnd()) {
            if (!reader.ReadLink(link))
                break;
            if (!plan.Takes(link))
                continue;
            counter = NextRecordNumber(counter);
            events.LinkRead(link);
            writer.WriteRecord(counter, link);
        }
        reader.Close();
        writer.Close();
    } catch (...) {
        summary.Failure = CurrentFailure();
        reader.Close();
        try {
            writer.Close();
        } catch (...) {
            // The failure that ended the run is the one reported; the writer
            // has kept the file at whole records either way.
        }
    }
    summary.RecordsWritten = writer.RecordsAppended();
    summary.LastNumber = NumberAfter(summary.FirstNumber, summary.RecordsWritten);
    summary.Warnings = reader.Warnings();
    summary.LeftOut = reader.LeftOut();
    plan.End(summary);
    if (summary.Succeeded())
        events.Succeeded(summary);
    else
        events.Failed(summary);
}
