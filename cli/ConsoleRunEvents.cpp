#include "cli/ConsoleRunEvents.h"

#include "cli/TerminalText.h"

// The lines TConsoleRunEvents::WriteLine writes, for a piece of the list at a time.
void TConsoleLogWords::Append(std::string& log, const TLinkText& link) const
{
    if (!LogsLinks())
        return;
    for (std::string_view value : { link.Url, link.Title, link.Description }) {
        if (Bytes_ == TLogBytes::AsTheyAre)
            log += value;
        else
            AppendForTerminal(log, value);
        log += '\n';
    }
}

TConsoleRunEvents::TConsoleRunEvents(TStandardOutput& output, TLogOutput logOutput, TLogBytes logBytes)
    : Output_(output)
    , Words_(logOutput, logBytes)
    , Bytes_(logBytes)
{
}

void TConsoleRunEvents::LinkRead(const TLinkText& link)
{
    if (!Words_.LogsLinks() || !LogFailure_.empty())
        return;
    WriteLine(link.Url);
    WriteLine(link.Title);
    WriteLine(link.Description);
}

void TConsoleRunEvents::WriteLine(std::string_view value)
{
    if (Bytes_ == TLogBytes::AsTheyAre) {
        Output_.WriteLine(value);
        return;
    }
    Escaped_.clear();
    AppendForTerminal(Escaped_, value);
    Output_.WriteLine(Escaped_);
}

// A piece's log is a MiB or so: it goes out as it is, after what the
// buffer holds, instead of through the buffer.
void TConsoleRunEvents::LinksLogged(std::string_view log)
{
    if (!Words_.LogsLinks() || !LogFailure_.empty())
        return;
    Output_.Flush();
    if (Output_.Failure().empty())
        LogFailure_ = WriteStandardOutput(log);
}

const std::string& TConsoleRunEvents::LogFailure() const
{
    return LogFailure_.empty() ? Output_.Failure() : LogFailure_;
}
