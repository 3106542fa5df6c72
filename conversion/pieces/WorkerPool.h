#pragma once

// Threads that run the tasks of one run, in the order they are posted,
// started as tasks come up to a number, so that a short list starts few. A
// task runs on one thread from start to end; what it makes and how it tells
// the poster is its own business. The threads hold every signal
// (platform/WorkerThread.h): they compute, and the run's own thread writes.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
public:
    explicit TWorkerPool(size_t threads);
    // Drops the tasks not yet begun and waits for those under way.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // The task must not throw.
    void Post(std::function<void()> task);

private:
    void Work();

    size_t Threads_;
    std::mutex Lock_;
    std::condition_variable TaskPosted_;
    std::deque<std::function<void()>> Tasks_;
    size_t Idle_ = 0;
    bool Stopping_ = false;
    std::vector<std::thread> Running_;
};
