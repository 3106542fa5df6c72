#include "platform/StopSignals.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int Signals[] = { SIGINT, SIGTERM, SIGHUP };

volatile sig_atomic_t Held = 0;
volatile sig_atomic_t RecordedSignal = 0;
// Written with every signal held, read only by the handler.
char PathToRemove[PATH_MAX + 1] = {};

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
    if (PathToRemove[0] != '\0')
        ::unlink(PathToRemove);
    EndBy(signal);
}

}

TStopSignals::TStopSignals()
{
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
    PathToRemove[0] = '\0';
    Held = 0;
}

std::string TStopSignals::MakeRemovedOnStop(const std::function<std::string()>& make)
{
    // Held from the file's making to its registration: a handler never sees
    // half a path, and no signal leaves the file behind.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    struct TRestore {
        sigset_t& Previous;
        ~TRestore() { sigprocmask(SIG_SETMASK, &Previous, nullptr); }
    } restore { previous };
    std::string path = make();
    std::strncpy(PathToRemove, path.c_str(), PATH_MAX);
    return path;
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
