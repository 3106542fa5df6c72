#include "directory/DirectoryLineEnd.h"

#include "conversion/lines/DataLines.h"

std::optional<TLineEnd> LastLineEndOf(TByteSource& source)
{
    TDataLines lines(source);
    std::optional<TLineEnd> last;
    std::string_view line;
    while (lines.ReadLine(line)) {
        if (lines.LineEndedByLineFeed())
            last = line.ends_with('\r') ? TLineEnd::CrLf : TLineEnd::Lf;
    }
    return last;
}
