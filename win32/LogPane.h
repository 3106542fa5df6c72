#pragma once

// What the log pane shows, gathered in memory during a run and handed to the
// edit control in one piece: a line at a time would make a long run
// quadratic, since the control copies its whole text on every change.
//
// The pane keeps the last MaxBytes of lines; when a run logs more, the first
// line says how many earlier lines were dropped. Lines are the input's bytes
// in the ANSI code page. Knows nothing of the run.

#include "Win32Api.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TLogPane {
public:
    static constexpr size_t DefaultMaxBytes = 4 * 1024 * 1024;

    explicit TLogPane(size_t maxBytes = DefaultMaxBytes);

    void Clear();
    void AddLine(std::string_view line);
    // The lines kept, each ended by CR LF, after the notice of dropped ones.
    std::wstring Text() const;
    // Shows the lines in the edit control if any changed since the last time.
    void ShowIn(HWND edit);

    int64_t DroppedLines() const { return DroppedLines_; }

private:
    void DropEarliestLines();

    size_t MaxBytes_;
    std::string Lines_;
    size_t Begin_ = 0;
    int64_t DroppedLines_ = 0;
    bool Changed_ = false;
};
