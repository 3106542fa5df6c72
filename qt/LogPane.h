#pragma once

// The log pane's lines as a run adds them. A run paints nothing while it
// works, so the lines gather here and reach the text box in one piece when
// they are shown; only the last lines up to its capacity are kept, so a run of any
// length costs bounded memory, and the first line then says how many
// earlier ones were left out.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;

class TLogPane {
public:
    // The lines of the last 50,000 links: a text box of more takes longer to
    // fill than the run it logs, and nobody reads that far back.
    static constexpr size_t DefaultCapacity = 150'000;

    explicit TLogPane(QPlainTextEdit* memo, size_t capacity = DefaultCapacity);

    void Clear();
    // Bytes of the system's 8-bit encoding; an empty line counts.
    void Add(std::string_view line);
    // Hands what was gathered since the last Show to the text box.
    void Show();

    // The note that stands first when lines were left out.
    static QString OmittedLinesNote(uint64_t count);

private:
    QPlainTextEdit* Memo_;
    size_t Capacity_;
    std::vector<std::string> Lines_; // a ring once it holds Capacity lines
    size_t Oldest_ = 0;
    uint64_t Omitted_ = 0;
    bool Changed_ = false;
};
