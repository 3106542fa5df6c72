// The processors a process may use follow the affinity it is given, as
// taskset, a cpuset or a container give it: never more than those, and one
// where only one is left to it.

#include "platform/ProcessorCount.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <vector>

namespace {

// Restores the test process's affinity when the test is done.
class TAffinityKept {
public:
    TAffinityKept() { sched_getaffinity(0, sizeof Kept_, &Kept_); }
    ~TAffinityKept() { sched_setaffinity(0, sizeof Kept_, &Kept_); }
    const cpu_set_t& Kept() const { return Kept_; }

private:
    cpu_set_t Kept_ {};
};

TEST(UsableProcessors, AreThoseOfTheProcessAffinity)
{
    TAffinityKept affinity;
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &affinity.Kept()))
            allowed.push_back(cpu);
    }
    ASSERT_FALSE(allowed.empty());
    for (size_t count : { size_t(1), size_t(2), size_t(3) }) {
        if (count > allowed.size())
            break;
        SCOPED_TRACE(std::to_string(count) + " processors allowed");
        cpu_set_t set;
        CPU_ZERO(&set);
        for (size_t i = 0; i < count; ++i)
            CPU_SET(allowed[i], &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        EXPECT_EQ(UsableProcessors(), count);
    }
}

}
