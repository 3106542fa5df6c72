#include "platform/StandardStreams.h"

TStandardOutput::TStandardOutput()
    : Failure_(StandardOutputFailureAtStart())
{
    Buffer_.reserve(BufferSize + 4096);
}

TStandardOutput::~TStandardOutput()
{
    Flush();
}

void TStandardOutput::Flush()
{
    if (Failure_.empty() && !Buffer_.empty())
        Failure_ = WriteStandardOutput(Buffer_);
    Buffer_.clear();
}
