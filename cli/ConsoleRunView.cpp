#include "ConsoleRunView.h"

#include "TerminalText.h"

TConsoleRunView::TConsoleRunView(TStandardOutput& output, TLogLines logLines, TLogBytes logBytes)
    : Output_(output)
    , LogLines_(logLines)
    , LogBytes_(logBytes)
{
}

void TConsoleRunView::AddLogLine(std::string_view text)
{
    if (LogLines_ == TLogLines::Omit)
        return;
    if (LogBytes_ == TLogBytes::AsTheyAre) {
        Output_.WriteLine(text);
        return;
    }
    Escaped_.clear();
    AppendForTerminal(Escaped_, text);
    Output_.WriteLine(Escaped_);
}
