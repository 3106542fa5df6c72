#pragma once

// What the Windows file layers ask of an open handle.

#include "conversion/ByteStream.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <string>

// The volume serial number and file index of a file on a disk; empty for a
// pipe, a console or a device.
std::optional<TFileIdentity> IdentityOfFile(HANDLE handle);

// The identity of the file the path names now; empty when none is there.
std::optional<TFileIdentity> IdentityOfPath(const std::string& path);
