#pragma once

// What a look at a list found, line by line, for people to read: the
// first hundred findings of a kind and how many there were in all, so that
// a list of a million problems costs no more than a list of a hundred.

#include <cstdint>
#include <string>
#include <vector>

// What was found, at an input line (0 where none applies).
struct TSiteFinding {
    int64_t Line = 0;
    std::string Text;
};

// Findings of one kind: the first hundred, and how many in all.
struct TSiteFindings {
    static constexpr size_t Shown = 100;
    std::vector<TSiteFinding> First;
    int64_t Count = 0;

    void Add(int64_t line, std::string text);
    bool Empty() const { return Count == 0; }
};
