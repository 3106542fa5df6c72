#pragma once

// A run's events on a terminal: each link's three values go to standard
// output, one per line; the outcome is kept for the command's summary. A
// run that reads its list in pieces has the lines made beside the reading,
// in the same words, and hands them over a piece at a time.

#include "conversion/run/RunEvents.h"
#include "platform/StandardStreams.h"

#include <string>
#include <string_view>

enum class TLogOutput { Printed, Omitted };

enum class TLogBytes {
    AsTheyAre,             // to a file or a pipe: the input's bytes unchanged
    ControlBytesEscaped,   // to a terminal (see TerminalText.h)
};

// The log's three lines of a link, as the terminal takes them.
class TConsoleLogWords final : public TLinkLogWords {
public:
    TConsoleLogWords(TLogOutput output, TLogBytes bytes)
        : Output_(output)
        , Bytes_(bytes)
    {
    }

    bool LogsLinks() const override { return Output_ == TLogOutput::Printed; }
    void Append(std::string& log, const TLinkText& link) const override;

private:
    TLogOutput Output_;
    TLogBytes Bytes_;
};

class TConsoleRunEvents final : public TRunEvents {
public:
    TConsoleRunEvents(TStandardOutput& output, TLogOutput logOutput, TLogBytes logBytes);

    void Started() override { }
    void LinkRead(const TLinkText& link) override;
    const TLinkLogWords* LogWords() const override { return &Words_; }
    void LinksLogged(std::string_view log) override;
    void Succeeded(const TRunSummary& summary) override { Summary_ = summary; }
    void Failed(const TRunSummary& summary) override { Summary_ = summary; }

    // What the run that ended last told.
    const TRunSummary& Summary() const { return Summary_; }
    // The system's reason why the log could not all be written, empty when
    // it was.
    const std::string& LogFailure() const;

private:
    void WriteLine(std::string_view value);

    TStandardOutput& Output_;
    TConsoleLogWords Words_;
    TLogBytes Bytes_;
    std::string Escaped_;
    // Of a log handed over whole, which goes past the output's buffer.
    std::string LogFailure_;
    TRunSummary Summary_;
};
