#include "conversion/pieces/WorkerPool.h"

#include "platform/WorkerThread.h"

#include <utility>

TWorkerPool::TWorkerPool(size_t threads)
    : Threads_(threads > 0 ? threads : 1)
{
}

TWorkerPool::~TWorkerPool()
{
    {
        std::lock_guard lock(Lock_);
        Stopping_ = true;
        Tasks_.clear();
    }
    TaskPosted_.notify_all();
    for (std::thread& thread : Running_)
        thread.join();
}

void TWorkerPool::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(Lock_);
        Tasks_.push_back(std::move(task));
        // A task that finds no thread waiting for it starts one, while there is room.
        if (Idle_ < Tasks_.size() && Running_.size() < Threads_)
            Running_.push_back(StartWorkerThread([this] { Work(); }));
    }
    TaskPosted_.notify_one();
}

void TWorkerPool::Work()
{
    std::unique_lock lock(Lock_);
    for (;;) {
        ++Idle_;
        TaskPosted_.wait(lock, [this] { return Stopping_ || !Tasks_.empty(); });
        --Idle_;
        if (Stopping_)
            return;
        std::function<void()> task = std::move(Tasks_.front());
        Tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}
