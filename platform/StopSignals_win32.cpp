#include "platform/StopSignals.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Signals[] = { SIGINT, SIGTERM, SIGBREAK };

volatile sig_atomic_t Held = 0;
volatile sig_atomic_t RecordedSignal = 0;
char PathToRemove[4096] = {};

extern "C" void OnStopSignal(int signal)
{
    if (Held) {
        if (RecordedSignal == 0)
            RecordedSignal = signal;
        std::signal(signal, OnStopSignal);
        return;
    }
    if (PathToRemove[0] != '\0')
        std::remove(PathToRemove);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}

TStopSignals::TStopSignals()
{
    for (int signal : Signals)
        std::signal(signal, OnStopSignal);
}

TStopSignals::~TStopSignals()
{
    for (int signal : Signals)
        std::signal(signal, SIG_DFL);
    PathToRemove[0] = '\0';
    Held = 0;
}

// Windows calls the handler of Ctrl-C on a thread of its own, which no mask
// holds back: a stop in the moment between the file's making and this
// leaves the file.
std::string TStopSignals::MakeRemovedOnStop(const std::function<std::string()>& make)
{
    std::string path = make();
    std::strncpy(PathToRemove, path.c_str(), sizeof PathToRemove - 1);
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
    if (RecordedSignal == 0)
        return;
    std::signal(RecordedSignal, SIG_DFL);
    std::raise(RecordedSignal);
}
