#include "platform/WorkerThread.h"

#include <csignal>
#include <pthread.h>
#include <utility>

std::thread StartWorkerThread(std::function<void()> work)
{
    // A new thread starts with its maker's mask: held here for the moment
    // of the start, so that it never runs a moment without.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    struct TRestore {
        sigset_t& Previous;
        ~TRestore() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }
    } restore { previous };
    return std::thread(std::move(work));
}
