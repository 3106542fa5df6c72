#include "conversion/scan/StructuralIndex.h"

void TStructuralIndex::Build(const char* bytes, size_t size)
{
    size_t blocks = (size + IndexBlockSize - 1) / IndexBlockSize;
    if (blocks > Blocks_) {
        Words_ = std::make_unique_for_overwrite<uint64_t[]>(blocks * WordClasses);
        Blocks_ = blocks;
    }
    Bytes_ = bytes;
    Present_ = ActiveScanKernel().BuildIndex(bytes, size, Words_.get());
}
