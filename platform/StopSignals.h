#pragma once

// The signals by which a user stops the process (SIGINT, SIGTERM, SIGHUP;
// Ctrl-C and Ctrl-Break on Windows). Until Hold they end the process at
// once, the file made by MakeRemovedOnStop removed first (a copy of
// standard input, a file written beside the one it is to replace). After
// Hold they are recorded only: the program ends its work in its own time
// (an import after the block under way, the id file raised to the last id
// written) and then ends by the signal, so that its caller sees how it
// ended.

#include <functional>
#include <string>

class TStopSignals {
public:
    // Handles the signals until the object goes.
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // Makes a file with `make`, which returns its path, and has it removed
    // when a signal ends the process at once; no signal comes in between.
    std::string MakeRemovedOnStop(const std::function<std::string()>& make);
    // From now on a signal is recorded, not acted on.
    void Hold();
    // The signal recorded, 0 for none.
    int Recorded() const;
    // Ends the process by the recorded signal, as its default action does;
    // returns when none was recorded.
    void EndByRecorded() const;
};
