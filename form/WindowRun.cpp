#include "form/WindowRun.h"

#include "conversion/run/InputFormat.h"
#include "conversion/run/RunPlan.h"

void TWindowRunEvents::Started()
{
    View_.ClearLog();
    View_.ShowStatus(WaitStatusText);
}

void TWindowRunEvents::LinkRead(const TLinkText& link)
{
    View_.AddLogLine(link.Url);
    View_.AddLogLine(link.Title);
    View_.AddLogLine(link.Description);
}

void TWindowLogWords::Append(std::string& log, const TLinkText& link) const
{
    for (std::string_view value : { link.Url, link.Title, link.Description }) {
        log += value;
        log += '\n';
    }
}

void TWindowRunEvents::LinksLogged(std::string_view log)
{
    while (!log.empty()) {
        size_t lineFeed = log.find('\n');
        View_.AddLogLine(log.substr(0, lineFeed));
        log.remove_prefix(lineFeed == std::string_view::npos ? log.size() : lineFeed + 1);
    }
}

void TWindowRunEvents::Succeeded(const TRunSummary&)
{
    View_.ShowStatus(DoneStatusText);
}

void TWindowRunEvents::Failed(const TRunSummary&)
{
    View_.ShowErrorBox(ErrorBoxText, ErrorBoxCaption);
}

TRunRequest WindowRunRequest(const TFieldTexts& fields, TFileSystem& fileSystem)
{
    return {
        .Values = fields.Values,
        .InputPath = fields.InputPath,
        // The window places no link by its folder.
        .MakeLinkSource = LinkSourceMaker(TInputFormat::Recognized, TFolderUse::Unused),
        .FileSystem = &fileSystem,
    };
}

void RunFromWindow(const TFieldTexts& fields, TRunView& view, TFileSystem& fileSystem)
{
    TPlainRunPlan plan(fields.StartNumber);
    TWindowRunEvents events(view);
    RunConversion(WindowRunRequest(fields, fileSystem), plan, events);
}

void ReportFailedRun(TRunView& view, const EFieldNotHeld& field)
{
    TWindowRunEvents events(view);
    // Started empties the log, so the field's message must follow it. Failed comes last because
    // its box blocks until closed, and a line added afterwards would come too late to explain it.
    events.Started();
    view.AddLogLine(field.what());
    events.Failed({});
}

void ReportFailedRun(TRunView& view)
{
    TWindowRunEvents events(view);
    events.Started();
    events.Failed({});
}
