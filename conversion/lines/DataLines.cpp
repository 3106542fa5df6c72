#include "conversion/lines/DataLines.h"

namespace {

constexpr size_t BufferSize = 64 * 1024;

}

TDataLines::TDataLines(TByteSource& source)
    : Buffer_(TLineRules::Data, BufferSize)
{
    Buffer_.Open(source);
}

bool TDataLines::ReadLine(std::string_view& line)
{
    if (!Buffer_.Next())
        return false;
    line = Buffer_.Current().Text;
    return true;
}
