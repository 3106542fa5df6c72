#pragma once

// What the log pane shows: the run's lines gathered by TLogLines, with the
// other window's note of left-out lines, handed to the edit control in one
// piece when the run returns or before its error box opens. A line at a time
// would make a long run quadratic, since the control copies its whole text on
// every change. Lines are the input's bytes in the ANSI code page, each shown
// ended by CR LF as the edit control wants it. Knows nothing of the run.

#include "form/LogLines.h"
#include "win32/Win32Api.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TLogPane {
public:
    // The lines of the last 10,000 links: the edit control takes seconds for
    // each few MiB of text it is given, far longer than the run it logs.
    static constexpr size_t EditControlCapacity = 30'000;

    explicit TLogPane(size_t capacity = EditControlCapacity);

    void Clear();
    void AddLine(std::string_view line);
    // The note of dropped lines, if any, then the kept lines.
    std::wstring Text() const;
    // Shows the lines in the edit control if any changed since the last time.
    void ShowIn(HWND edit);

    uint64_t DroppedLines() const { return Lines_.OmittedLines(); }

private:
    TLogLines Lines_;
    bool HasLines_ = false;
};
