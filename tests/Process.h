#pragma once

// Runs a program as a child process, for end-to-end tests of the command
// line and for fault tests that need a limit or another user.

#include <functional>
#include <string>
#include <vector>

struct TProcessResult {
    int ExitStatus = -1; // -1 when the child did not exit normally
    int Signal = 0;
    std::string Output;
    std::string Error;
};

struct TProcessOptions {
    std::string WorkingDirectory = {};
    std::string Input = {};
    // Runs in the child before the program starts: a limit, another user, a
    // closed stream.
    std::function<void()> PrepareChild = {};
    // Standard output on a terminal of its own (a pseudo-terminal in raw
    // mode, so that the bytes come back as written) instead of a pipe.
    bool OutputToTerminal = false;
};

TProcessResult RunProcess(const std::vector<std::string>& command, const TProcessOptions& options = {});

// A child left running, its output thrown away, for tests that stop it
// from outside or run several at once.
int StartProcess(const std::vector<std::string>& command, const TProcessOptions& options);
// Waits for the child; its exit status, or -1 with the signal that ended it.
int WaitForProcess(int process, int* signal = nullptr);
