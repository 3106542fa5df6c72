#include "RunConversion.h"

#include "InputFile.h"
#include "LinkListReader.h"
#include "LinksDbWriter.h"
#include "StartNumber.h"

int32_t NextRecordNumber(int32_t number)
{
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

void ReportFailedRun(TRunView& view)
{
    view.ClearLog();
    view.ShowStatus(WaitStatusText);
    view.ShowErrorBox(ErrorBoxText, ErrorBoxCaption);
}

namespace {

void OpenInput(TLinkListReader& reader, const TRunSettings& settings, const TRunFiles& files)
{
    if (files.Input == TInputOrigin::StandardInput)
        reader.Open(TInputFile::StandardInput());
    else
        reader.Open(settings.InputPath);
}

}

TRunSummary RunConversion(const TRunSettings& settings, TRunView& view, const TRunFiles& files)
{
    view.ClearLog();
    view.ShowStatus(WaitStatusText);

    TRunSummary summary;
    TLinkListReader reader;
    TLinksDbWriter writer;
    TLinkRecord record;
    try {
        int32_t counter = ParseStartNumber(settings.StartNumber);
        OpenInput(reader, settings, files);
        writer.Open(files.LinksDbPath);
        while (!reader.AtEnd()) {
            counter = NextRecordNumber(counter);
            if (!reader.ReadLink(record))
                break;
            view.AddLogLine(record.Url);
            view.AddLogLine(record.Title);
            view.AddLogLine(record.Description);
            writer.WriteRecord(counter, record, settings);
            if (summary.RecordsWritten++ == 0)
                summary.FirstNumber = counter;
            summary.LastNumber = counter;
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
    return summary;
}
