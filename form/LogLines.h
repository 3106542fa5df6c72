#pragma once

// The log pane's lines as a run adds them, for either window. A run paints
// nothing while it works, so the lines gather here and reach the pane in one
// piece; only the last lines up to the capacity are kept, so a run of any
// length costs bounded memory, and the pane then says first how many earlier
// lines were left out. Lines are bytes of the system's code page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TLogLines {
public:
    // The lines of the last 50,000 links: a text box of more takes longer to
    // fill than the run it logs, and nobody reads that far back.
    static constexpr size_t DefaultCapacity = 150'000;

    explicit TLogLines(size_t capacity = DefaultCapacity);

    void Clear();
    // An empty line counts.
    void Add(std::string_view line);

    // The kept lines in order, joined by `separator`.
    std::string Joined(std::string_view separator) const;
    uint64_t OmittedLines() const { return Omitted_; }
    // Whether anything changed since the last call.
    bool TakeChanged();

    // The pane's first line when lines were left out (UTF-8).
    static std::string OmittedLinesNote(uint64_t count);

private:
    size_t Capacity_;
    std::vector<std::string> Lines_; // a ring once it holds Capacity_ lines
    size_t Oldest_ = 0;
    uint64_t Omitted_ = 0;
    bool Changed_ = false;
};
