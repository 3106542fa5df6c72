#include "form/WindowRun.h"

#include "conversion/InputFormat.h"
#include "conversion/RunPlan.h"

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

void TWindowRunEvents::Succeeded(const TRunSummary&)
{
    View_.ShowStatus(DoneStatusText);
}

void TWindowRunEvents::Failed(const TRunSummary&)
{
    View_.ShowErrorBox(ErrorBoxText, ErrorBoxCaption);
}

TRunFiles WindowRunFiles()
{
    TRunFiles files;
    // The window places no link by its folder.
    files.MakeLinkSource = LinkSourceMaker(TInputFormat::Recognized, TFolderUse::Unused);
    return files;
}

void RunFromWindow(const TRunSettings& settings, TRunView& view, const TRunFiles& files)
{
    TPlainRunPlan plan(settings.StartNumber);
    TWindowRunEvents events(view);
    RunConversion(settings, plan, events, files);
}

void ReportFailedRun(TRunView& view, const EFieldNotHeld& field)
{
    TWindowRunEvents events(view);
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
