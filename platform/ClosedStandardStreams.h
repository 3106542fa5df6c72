#pragma once

// The process's standard input, output and error. A program started with one
// of them closed would see the next file it opens take that place: links.db
// opened as standard output would take the log lines, as standard input be
// read as the link list. Careful programs therefore fill the gaps first.

struct TClosedStandardStreams {
    bool Input = false;
    bool Output = false;
    bool Error = false;
};

// Opens the null device in the place of each standard stream that is closed,
// first thing at start, and says which were. Does nothing where the system
// numbers no files that way (Windows).
TClosedStandardStreams FillClosedStandardStreams();
