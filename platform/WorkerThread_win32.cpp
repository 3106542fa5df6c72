#include "platform/WorkerThread.h"

#include <utility>

std::thread StartWorkerThread(std::function<void()> work)
{
    return std::thread(std::move(work));
}
