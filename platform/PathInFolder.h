#pragma once

// The path of a name inside a folder, with the system's separator.

#include <string>
#include <string_view>

std::string PathInFolder(const std::string& folder, std::string_view name);
