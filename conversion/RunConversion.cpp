#include "conversion/RunConversion.h"

#include "conversion/InputSource.h"
#include "conversion/LinksDbWriter.h"
#include "conversion/StartNumber.h"

int32_t NextRecordNumber(int32_t number)
{
    // Unsigned arithmetic keeps the wrap defined: 2147483647 becomes -2147483648, where a signed
    // addition would overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(number) + 1u);
}

TRunFailure DescribeCurrentFailure()
{
    try {
        throw;
    } catch (const ELinkConversionError& failure) {
        return { failure.Kind(), failure.what(), failure.Line() };
    } catch (const std::exception& failure) {
        return { std::nullopt, failure.what(), 0 };
    } catch (...) {
        return { std::nullopt, "unknown failure", 0 };
    }
}

std::unique_ptr<TByteSource> OpenInputFile(const TRunSettings& settings)
{
    return OpenInputPath(settings.InputPath);
}

void ReportFailedRun(TRunView& view)
{
    view.ClearLog();
    view.ShowStatus(WaitStatusText);
    view.ShowErrorBox(ErrorBoxText, ErrorBoxCaption);
}

namespace {

// A list converted into itself would read its own new records back.
void RefuseSameFile(const TLinkSource& reader, const TLinksDbWriter& writer)
{
    std::optional<TFileIdentity> input = reader.Identity();
    if (input && input == writer.Identity())
        throw ELinkConversionError(TFailureKind::InputIsLinksDb);
}

// The counter's value after `count` raises from `first` minus one.
int32_t NumberAfter(int32_t first, int64_t count)
{
    // With `first` 5 and `count` 3 this gives 7; with `count` 0 it gives 4, the number before the
    // first.
    return static_cast<int32_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(count - 1));
}

}

TRunSummary RunConversion(const TRunSettings& settings, TRunView& view, const TRunFiles& files)
{
    view.ClearLog();
    view.ShowStatus(WaitStatusText);

    TRunSummary summary;
    std::unique_ptr<TLinkSource> source = files.MakeLinkSource();
    TLinkSource& reader = *source;
    TLinksDbWriter writer(files.LineEnd, files.FormatRecord);
    TLinkText link;
    try {
        bool afterLargest = files.Numbering == TNumbering::AfterLargestInLinksDb;
        int32_t counter = afterLargest ? 0 : ParseStartNumber(settings.StartNumber);
        reader.Open([&] { return files.OpenInput(settings); });
        writer.Open(files.OpenLinksDb, afterLargest ? TTurns::WholeUse : TTurns::PerBlock);
        RefuseSameFile(reader, writer);
        if (afterLargest)
            counter = writer.LargestRecordNumber();
        summary.FirstNumber = NextRecordNumber(counter);
        while (!reader.AtEnd()) {
            int32_t number = NextRecordNumber(counter);
            if (!reader.ReadLink(link))
                break;
            if (files.LeavesOut && files.LeavesOut(link))
                continue;
            counter = number;
            view.AddLogLine(link.Url);
            view.AddLogLine(link.Title);
            view.AddLogLine(link.Description);
            writer.WriteRecord(counter, link, settings);
        }
        reader.Close();
        writer.Close();
        view.ShowStatus(DoneStatusText);
    } catch (...) {
        summary.Failure = DescribeCurrentFailure();
        reader.Close();
        try {
            writer.Close();
        } catch (...) {
            // The failure that ended the run is the one reported; the writer
            // has kept the file at whole records either way.
        }
        view.ShowErrorBox(ErrorBoxText, ErrorBoxCaption);
    }
    summary.RecordsWritten = writer.RecordsAppended();
    summary.LastNumber = NumberAfter(summary.FirstNumber, summary.RecordsWritten);
    summary.Warnings = reader.Warnings();
    return summary;
}
