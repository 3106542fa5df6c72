#pragma once

// The lines of a data file such as links.db: an LF ends a line, and every
// other byte, CR and Ctrl-Z among them, is data. Lines are gathered through
// one buffer (TLineBuffer); a line longer than MaxLineLength keeps its first
// MaxLineLength bytes and the rest is skipped, so memory stays bounded
// whatever the file.

#include "conversion/lines/LineBuffer.h"
#include "platform/ByteStream.h"

#include <string_view>

class TDataLines {
public:
    explicit TDataLines(TByteSource& source);

    // The next line without its LF in `line`, valid until the next call;
    // false at the end of the data. Throws what the source throws.
    bool ReadLine(std::string_view& line);
    // Whether the line read last ended with an LF; the last line of the
    // data may not.
    bool LineEndedByLineFeed() const { return Buffer_.Current().EndedByLineFeed; }

private:
    TLineBuffer Buffer_;
};
