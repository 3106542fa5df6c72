#include "ConsoleRunView.h"

TConsoleRunView::TConsoleRunView(TStandardOutput& output, TLogLines logLines)
    : Output_(output)
    , LogLines_(logLines)
{
}

void TConsoleRunView::AddLogLine(std::string_view text)
{
    if (LogLines_ == TLogLines::Print)
        Output_.WriteLine(text);
}
