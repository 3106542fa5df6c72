#pragma once

// The log pane: the run's lines gathered in TLogLines and handed to the text
// box in one piece when they are shown.

#include "form/LogLines.h"

class QPlainTextEdit;

class TLogPane {
public:
    explicit TLogPane(size_t capacity = TLogLines::DefaultCapacity);

    void Clear() { Lines_.Clear(); }
    void Add(std::string_view line) { Lines_.Add(line); }
    // Hands what changed since the last time to the text box.
    void ShowIn(QPlainTextEdit* memo);

private:
    TLogLines Lines_;
};
