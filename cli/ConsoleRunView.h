#pragma once

// The run's view on a terminal: the log lines go to standard output, one
// per line; the status and the error box are left to the command's summary.

#include "conversion/Conversion.h"
#include "cli/StandardStreams.h"

#include <string>

enum class TLogOutput { Printed, Omitted };

enum class TLogBytes {
    AsTheyAre,             // to a file or a pipe: the input's bytes unchanged
    ControlBytesEscaped,   // to a terminal (see TerminalText.h)
};

class TConsoleRunView final : public TRunView {
public:
    TConsoleRunView(TStandardOutput& output, TLogOutput logOutput, TLogBytes logBytes);

    void ClearLog() override { }
    void ShowStatus(std::string_view) override { }
    void AddLogLine(std::string_view text) override;
    void ShowErrorBox(std::string_view, std::string_view) override { }

private:
    TStandardOutput& Output_;
    TLogOutput LogOutput_;
    TLogBytes LogBytes_;
    std::string Escaped_;
};
