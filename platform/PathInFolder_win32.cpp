/*
 * Adds a backslash only when the folder is non-empty and lacks a trailing separator.
 */
#include "platform/PathInFolder.h"

std::string PathInFolder(const std::string& folder, std::string_view name)
{
    if (folder.empty() || folder.ends_with('\\') || folder.ends_with('/'))
        return folder + std::string(name);
    return folder + "\\" + std::string(name);
}
