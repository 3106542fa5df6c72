#include "cli/TerminalText.h"

#include "conversion/lines/ControlBytes.h"

void AppendForTerminal(std::string& out, std::string_view text)
{
    // One escaping for the log and for the directory's messages, so that a
    // name reads the same in both.
    AppendControlBytesEscaped(out, text);
}
