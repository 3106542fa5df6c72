#pragma once

// How both file layers append a block: its line break first when the file
// ends inside a line and the block must start one, which a file opened anew
// in the place of a removed one must too. `TFile` gives LineEndToCheck,
// EndsInsideLine() and Write(bytes, lineBreakLength).

#include "platform/ByteStream.h"

#include <string>
#include <string_view>
#include <utility>

template <typename TFile>
void WriteBlock(TFile& file, std::string_view block, TBlockStart start)
{
    bool lineEndToCheck = std::exchange(file.LineEndToCheck, false) || start == TBlockStart::OnNewLine;
    if (lineEndToCheck && file.EndsInsideLine()) {
        std::string_view lineBreak = LineBreakOf(block);
        file.Write(std::string(lineBreak) + std::string(block), lineBreak.size());
        return;
    }
    file.Write(block, 0);
}
