#pragma once

// quorvane-export: a directory's links.db written as a browser's bookmark
// file, or as the two-line link list, on standard output or into a file.

#include "platform/FileSystem.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where the export's text goes: the file written when it is standard
// output, the help, and the messages for people.
struct TExportStreams {
    // All of `text`; the system's reason when it could not, empty when every
    // byte went out.
    std::function<std::string(std::string_view text)> WriteOutput;
    std::function<void(std::string_view text)> WriteError;
};

// The arguments after the program's name; returns the exit status. Every
// file goes through `fileSystem`, every text through `streams`.
int RunExportCommand(const std::vector<std::string>& arguments, TFileSystem& fileSystem, const TExportStreams& streams);
// The same over the system's files and the process's standard streams.
int RunExportCommand(const std::vector<std::string>& arguments);

std::string ExportHelpText();
