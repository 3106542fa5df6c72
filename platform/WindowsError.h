#pragma once

// The system's reason for a failed Windows call, for the messages of the
// command line: short English text such as "Access is denied", whatever the
// language of the system, falling back to the system's own language and then
// to the number.

#include <string>

std::string DescribeWindowsError(unsigned long code);
