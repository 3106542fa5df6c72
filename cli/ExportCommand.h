#pragma once

// quorvane-export: a directory's links.db written as a browser's bookmark
// file, or as the two-line link list, on standard output or into a file.

#include <string>
#include <vector>

// The arguments after the program's name; returns the exit status.
int RunExportCommand(const std::vector<std::string>& arguments);

std::string ExportHelpText();
