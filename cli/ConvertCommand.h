#pragma once

// quorvane-convert from its arguments to its exit status: 0 success, 1 a
// failed run or a malformed list, 2 a usage error.

#include <string>
#include <vector>

int RunConvertCommand(const std::vector<std::string>& arguments);
