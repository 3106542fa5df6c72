#pragma once

// A new, empty file of the user's own in the system's folder for temporary
// files, where standard input is kept for an import's two readings: only
// its owner may read it (the list may be private), and its path is in the
// system's code page, as the file layers open paths.

#include <string>

// Throws std::runtime_error when no such file can be made.
std::string CreateSpoolFile();
