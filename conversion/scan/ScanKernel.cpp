#include "conversion/scan/ScanKernel.h"

#include <array>

// Defined in ScanKernel_<name>.cpp: the kernel where the program is built
// for x86 and the processor has what it needs, null elsewhere.
const TScanKernel* ProbeAvx2ScanKernel();
const TScanKernel* ProbeSse2ScanKernel();

namespace {

// Each kernel's probe, the fastest first: null where the processor lacks what
// the kernel needs.
constexpr std::array Probes = { &ProbeAvx2ScanKernel, &ProbeSse2ScanKernel };

struct TAvailable {
    std::array<const TScanKernel*, Probes.size() + 1> Kernels {};
    size_t Count = 0;
};

const TAvailable& Available()
{
    static const TAvailable available = [] {
        TAvailable found;
        for (auto probe : Probes) {
            if (const TScanKernel* kernel = probe())
                found.Kernels[found.Count++] = kernel;
        }
        found.Kernels[found.Count++] = &ScalarScanKernel();
        return found;
    }();
    return available;
}

}

// Set before any thread reads: at start, or by a test between runs.
constinit const TScanKernel* ChosenScanKernel = nullptr;

std::span<const TScanKernel* const> AvailableScanKernels()
{
    const TAvailable& available = Available();
    return { available.Kernels.data(), available.Count };
}

const TScanKernel& FirstActiveScanKernel()
{
    return *Available().Kernels.front();
}

namespace {

// Chosen at start, while one thread runs, so that ActiveScanKernel reads
// one pointer; a use before it falls back to FirstActiveScanKernel.
[[maybe_unused]] const bool ChosenAtStart = [] {
    if (!ChosenScanKernel)
        ChosenScanKernel = &FirstActiveScanKernel();
    return true;
}();

}

void UseScanKernel(const TScanKernel& kernel)
{
    ChosenScanKernel = &kernel;
}
