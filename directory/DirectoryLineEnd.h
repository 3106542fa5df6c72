#pragma once

// The line end a directory's links.db takes: its scripts write the host's
// line end (LF on a Unix host, CR LF on Windows) and read a line up to its
// LF, so a CR LF record on a Unix host keeps a CR in its last field.

#include "platform/ByteStream.h"
#include "conversion/base/Conversion.h"

#include <optional>

// The line end of the data's last line that has one: CR LF when a CR stands
// before its LF. Empty for data without a line end. Throws what the source
// throws.
std::optional<TLineEnd> LastLineEndOf(TByteSource& source);

// The line end the directory's scripts write on this host.
TLineEnd HostLineEnd();
