#pragma once

// What a run needs of its window. A run touches the window through these
// four operations only (see TWindowRunEvents), in the order listed for its
// first use of each; the core knows nothing of them.

#include <string_view>

class TRunView {
public:
    virtual ~TRunView() = default;

    // Afterwards the log holds no line.
    virtual void ClearLog() = 0;
    // The status shows exactly this text (one of the run's own UTF-8 texts) until the next call.
    virtual void ShowStatus(std::string_view text) = 0;
    // The text, bytes of the input unconverted, becomes the new last line of the log;
    // an empty text adds an empty line.
    virtual void AddLogLine(std::string_view text) = 0;
    // A modal error box with this UTF-8 text and caption; returns once the user has closed it.
    virtual void ShowErrorBox(std::string_view text, std::string_view caption) = 0;
};
