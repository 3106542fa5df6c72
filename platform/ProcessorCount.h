#pragma once

// How many processors the process may run its threads on at once: those the
// system lets it use, never fewer than one. On Linux its affinity
// (sched_getaffinity), which taskset, cpusets and containers narrow; on
// Windows its affinity mask, which a job object's affinity limit narrows
// too, and a job's hard cap on the share of the processors' time it may use.
// A quota of processor time on Linux (a cgroup's cpu.max) is not seen.

#include <cstddef>

size_t UsableProcessors();
