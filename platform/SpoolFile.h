#pragma once

// A new, empty file of the user's own in the system's folder for temporary
// files, where standard input is kept for an import's two readings: only
// its owner may read it (the list may be private), and its path is in the
// system's code page, as the file layers open paths.

#include <string>

// Throws EFileError (NotOpened) when no such file can be made, with the
// path it tried where the system names one.
std::string CreateSpoolFile();

// The process's whole standard input copied over the file at `path`, in
// large pieces. Throws EFileError (ReadFailed for standard input,
// WriteFailed for the copy).
void SpoolStandardInput(const std::string& path);
