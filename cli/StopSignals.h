#pragma once

// The signals by which a user stops an import (SIGINT, SIGTERM, SIGHUP).
// Until the import holds links.db they end the process at once, the copy of
// standard input removed first. Once it holds links.db they are recorded
// only: the import ends after the block under way, raises the id file to
// the last id written and reports, and the process then ends by the signal,
// so that its caller sees how it ended.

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
