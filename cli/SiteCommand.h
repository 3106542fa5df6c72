#pragma once

// quorvane-convert --site: an import into a live LINKS directory, or its
// check with --check, from the parsed command line to the exit status.

#include "cli/CommandLine.h"

int RunSiteCommand(const TCommandLine& line);
