#pragma once

// What the Windows file layers share: the form of a path that opens it
// whatever its length, and what they ask of an open handle.

#include "platform/ByteStream.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <string>

// The path bytes, in the ANSI code page as they were typed, in the form that
// the wide file functions open beyond 260 characters: made absolute against
// the current directory as the ANSI functions would take it, then
// "\\?\C:\..." or, for a share, "\\?\UNC\server\share\...". A path already
// in that form and the empty path come back as they are, a device ("NUL",
// "COM1") as the system names it ("\\.\NUL"), so that they open, or fail,
// as before.
std::wstring ExtendedLengthPath(const std::string& path);

// The volume serial number and file index of a file on a disk; empty for a
// pipe, a console or a device.
std::optional<TFileIdentity> IdentityOfFile(HANDLE handle);

// The identity of the file the path names now; empty when none is there.
std::optional<TFileIdentity> IdentityOfPath(const std::string& path);
