#pragma once

// The log pane: the run's lines gathered in TLogLines and handed to the text
// box in one piece when they are shown.

#include "LogLines.h"

class QPlainTextEdit;

class TLogPane {
public:
    explicit TLogPane(QPlainTextEdit* memo, size_t capacity = TLogLines::DefaultCapacity);

    void Clear() { Lines_.Clear(); }
    void Add(std::string_view line) { Lines_.Add(line); }
    // Hands what was gathered since the last Show to the text box.
    void Show();

private:
    QPlainTextEdit* Memo_;
    TLogLines Lines_;
};
