#pragma once

// Where the links of a run, a check or an import come from, one at a time:
// an address, a title and a description, and the line the link begins on.
// The two-line list (LinkListReader.h) is one source; a source of another
// format serves the run, the check and the import without a change to them.
// Knows nothing of links.db.

#include "platform/ByteStream.h"
#include "conversion/Conversion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TLinkSource {
public:
    virtual ~TLinkSource() = default;

    // Opens the bytes to read. Never fails by itself: a source that cannot
    // be opened leaves this one unopened, and its first use throws.
    virtual void Open(const TSourceOpener& opener) = 0;

    // Whether a read has found the input exhausted. Throws
    // ELinkConversionError (InputNotOpened) when unopened.
    virtual bool AtEnd() const = 0;

    // The next link, its values valid until the next read or Close; false
    // at the end of the links. A malformed entry throws ELinkConversionError
    // with the line it was found on.
    virtual bool ReadLink(TLinkText& link) = 0;

    // The line that the link ReadLink delivered last begins on.
    virtual int64_t LinkLine() const = 0;

    // After ReadLink threw for a malformed entry: goes on with the next one,
    // so that a check of the whole input reports each fault once.
    virtual void ResumeAfterMalformedLink() = 0;

    // Does nothing when unopened.
    virtual void Close() = 0;

    // The file read, once open; empty for memory.
    virtual std::optional<TFileIdentity> Identity() const = 0;

    // What was read as the format says but is likely not what was meant, in
    // the order found.
    virtual const std::vector<TInputWarning>& Warnings() const = 0;
};

// Makes the source that a run, a check or an import reads.
using TLinkSourceMaker = std::function<std::unique_ptr<TLinkSource>()>;

// The two-line link list.
std::unique_ptr<TLinkSource> MakeLinkListReader();
