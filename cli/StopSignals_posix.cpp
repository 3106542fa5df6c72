#include "cli/StopSignals.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int Signals[] = { SIGINT, SIGTERM, SIGHUP };

volatile sig_atomic_t Held = 0;
volatile sig_atomic_t RecordedSignal = 0;
// Written before the handlers are set, read only by them.
char RemoveOnStop[PATH_MAX + 1] = {};

void EndBy(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

extern "C" void OnStopSignal(int signal)
{
    if (Held) {
        if (RecordedSignal == 0)
            RecordedSignal = signal;
        return;
    }
    if (RemoveOnStop[0] != '\0')
        ::unlink(RemoveOnStop);
    EndBy(signal);
}

}

TStopSignals::TStopSignals(const std::string& removeOnStop)
{
    std::strncpy(RemoveOnStop, removeOnStop.c_str(), PATH_MAX);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigfillset(&action.sa_mask);
    // No SA_RESTART: a wait for a lock sees the signal.
    for (int signal : Signals)
        sigaction(signal, &action, nullptr);
}

TStopSignals::~TStopSignals()
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int signal : Signals)
        sigaction(signal, &fallback, nullptr);
    RemoveOnStop[0] = '\0';
    Held = 0;
}

void TStopSignals::Hold()
{
    Held = 1;
}

int TStopSignals::Recorded() const
{
    return RecordedSignal;
}

void TStopSignals::EndByRecorded() const
{
    if (RecordedSignal != 0)
        EndBy(RecordedSignal);
}
