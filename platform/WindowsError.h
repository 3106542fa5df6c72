#pragma once

// The system's reason for a failed Windows call, for the messages of the
// command line and the window: the system's short text such as "Access is
// denied", in the user's language where the ANSI code page can show it,
// else in English, else the number.

#include <string>

std::string DescribeWindowsError(unsigned long code);
