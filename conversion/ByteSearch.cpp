#include "conversion/ByteSearch.h"

#include "conversion/ScanKernel.h"

// The writer's searches follow the scanner's choice of kernel: any kernel but
// the scalar one runs on a processor with SSE2.

std::string_view SimdSearchLevel()
{
    return ActiveScanKernel().Name;
}

bool SimdSearchEnabled()
{
    return &ActiveScanKernel() != &ScalarScanKernel();
}

void SetSimdSearch(bool enabled)
{
    UseScanKernel(enabled ? *AvailableScanKernels().front() : ScalarScanKernel());
}
