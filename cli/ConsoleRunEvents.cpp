/*
 * Prints each link's address, title and description as a run reads it, and keeps the run's summary
 * for the command to fetch afterwards.
 */
#include "cli/ConsoleRunEvents.h"

#include "cli/TerminalText.h"

TConsoleRunEvents::TConsoleRunEvents(TStandardOutput& output, TLogOutput logOutput, TLogBytes logBytes)
    : Output_(output)
    , LogOutput_(logOutput)
    , LogBytes_(logBytes)
{
}

void TConsoleRunEvents::LinkRead(const TLinkText& link)
{
    if (LogOutput_ == TLogOutput::Omitted)
        return;
    WriteLine(link.Url);
    WriteLine(link.Title);
    WriteLine(link.Description);
}

void TConsoleRunEvents::WriteLine(std::string_view text)
{
    if (LogBytes_ == TLogBytes::AsTheyAre) {
        Output_.WriteLine(text);
        return;
    }
    // AppendForTerminal adds to the buffer, so the previous line has to go first.
    Escaped_.clear();
    AppendForTerminal(Escaped_, text);
    Output_.WriteLine(Escaped_);
}
