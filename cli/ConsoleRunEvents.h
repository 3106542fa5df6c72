#pragma once

// A run's events on a terminal: each link's three values go to standard
// output, one per line; the outcome is kept for the command's summary.

#include "conversion/run/RunEvents.h"
#include "platform/StandardStreams.h"

#include <string>
#include <string_view>

enum class TLogOutput { Printed, Omitted };

enum class TLogBytes {
    AsTheyAre,             // to a file or a pipe: the input's bytes unchanged
    ControlBytesEscaped,   // to a terminal (see TerminalText.h)
};

class TConsoleRunEvents final : public TRunEvents {
public:
    TConsoleRunEvents(TStandardOutput& output, TLogOutput logOutput, TLogBytes logBytes);

    void Started() override { }
    void LinkRead(const TLinkText& link) override;
    void Succeeded(const TRunSummary& summary) override { Summary_ = summary; }
    void Failed(const TRunSummary& summary) override { Summary_ = summary; }

    // What the run that ended last told.
    const TRunSummary& Summary() const { return Summary_; }

private:
    void WriteLine(std::string_view text);

    TStandardOutput& Output_;
    TLogOutput LogOutput_;
    TLogBytes LogBytes_;
    std::string Escaped_;
    TRunSummary Summary_;
};
