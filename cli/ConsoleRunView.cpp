/*
 * Writes a run's log lines to standard output, escaped if asked, or drops them.
 */
#include "cli/ConsoleRunView.h"

#include "cli/TerminalText.h"

TConsoleRunView::TConsoleRunView(TStandardOutput& output, TLogOutput logOutput, TLogBytes logBytes)
    : Output_(output)
    , LogOutput_(logOutput)
    , LogBytes_(logBytes)
{
}

void TConsoleRunView::AddLogLine(std::string_view text)
{
    if (LogOutput_ == TLogOutput::Omitted)
        return;
    if (LogBytes_ == TLogBytes::AsTheyAre) {
        Output_.WriteLine(text);
        return;
    }
    // Without this, each escaped line would repeat the ones before it.
    Escaped_.clear();
    AppendForTerminal(Escaped_, text);
    Output_.WriteLine(Escaped_);
}
