#pragma once

// A thread that only computes for the process, beside the one that writes
// its files. On POSIX every signal that can be held is held in it for its
// whole life, so that a signal sent to the process always reaches the
// thread that writes: that thread holds them while it writes a block
// (platform/AppendFile.h), and a signal taken by another thread meanwhile
// would end the process in the middle of the write, leaving part of a
// record behind. Windows takes its console's stop events on a thread of its
// own, as before.

#include <functional>
#include <thread>

std::thread StartWorkerThread(std::function<void()> work);
