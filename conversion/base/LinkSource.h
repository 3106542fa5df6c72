#pragma once

// Where the links of a run, a check or an import come from, one at a time:
// an address, a title and a description, and the line the link begins on.
// The two-line list (LinkListReader.h) is one source; a source of another
// format serves the run, the check and the import without a change to them.
// Knows nothing of links.db.

#include "platform/ByteStream.h"
#include "conversion/base/Conversion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// An entry that a source leaves out by design, never an error: a bookmark
// of another scheme than http and https, a separator.
enum class TLeftOutKind {
    OtherScheme, // Scheme names it ("javascript", "place")
    NoAddress,   // no address, or one without a scheme
    Separator,
    TooLong,       // a value longer than a source keeps
    FolderTooLong, // its folder's name or path longer than a source keeps
    TooDeep,       // inside more folders nested than a source follows
};

struct TLeftOutEntry {
    int64_t Line; // where the entry begins, counted from 1
    TLeftOutKind Kind;
    std::string Scheme; // in lower case; only for OtherScheme

    friend bool operator==(const TLeftOutEntry&, const TLeftOutEntry&) = default;
};

// The first entries left out, and how many were, so that a large file's
// report stays short.
struct TLeftOutEntries {
    static constexpr size_t Kept = 100;
    std::vector<TLeftOutEntry> First;
    int64_t Count = 0;
    // How many of each kind, by the kind's value.
    std::vector<int64_t> CountOfKind;

    void Add(TLeftOutEntry entry)
    {
        size_t kind = static_cast<size_t>(entry.Kind);
        if (CountOfKind.size() <= kind)
            CountOfKind.resize(kind + 1);
        ++CountOfKind[kind];
        ++Count;
        if (First.size() < Kept)
            First.push_back(std::move(entry));
    }
    int64_t CountOf(TLeftOutKind kind) const
    {
        size_t at = static_cast<size_t>(kind);
        return at < CountOfKind.size() ? CountOfKind[at] : 0;
    }
};

// Where a reading of the list's lines begins when its lines before were
// read elsewhere (by a reader of the list one link at a time, or of its
// pieces): the reading stands between two pairs there.
struct TListPosition {
    int64_t LinesBefore = 0;
    // Whether a line before was read as a pair's first, well formed or not:
    // only an input without any has no link.
    bool PairsBefore = false;
    // Whether a lone CR was warned of before: only the first is.
    bool LoneCarriageReturnWarned = false;
};

// The bytes of the list after a position, beginning a line.
struct TListRest {
    std::unique_ptr<TByteSource> Bytes;
    TListPosition Position;
};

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

    // The name of the encoding of the values read so far, where the source
    // says it or its bytes show it (a bookmark file's META charset, or its
    // bytes valid UTF-8); empty where the caller has to tell, as for the
    // two-line list, which has no say in it.
    virtual std::optional<std::string> ValuesCharset() const { return std::nullopt; }

    // Whether links come with the dates they were added (TLinkText::AddedAt),
    // where the entry has one.
    virtual bool GivesDatesAdded() const { return false; }

    // Whether an address may end in the quote that closed its attribute,
    // href="...": the two-line list takes an address up to the ">"; a
    // source that reads attributes has their quotes gone already.
    virtual bool AddressesKeepClosingQuotes() const { return false; }

    // The entries left out so far; none for a source that leaves none out.
    virtual const TLeftOutEntries& LeftOut() const
    {
        static const TLeftOutEntries none;
        return none;
    }

    // For a run or a check that reads the rest of the two-line list in
    // pieces on several threads (conversion/pieces/ListPieces.h): how many of
    // the list's bytes this source has read, and the bytes after the lines
    // read, taken from it where the reading stands between two pairs, with
    // where they begin; the source then reads no more links. Empty where the
    // source reads another format, is not open, or stands inside a pair.
    virtual uint64_t ListBytesRead() const { return 0; }
    virtual std::optional<TListRest> TakeListRest() { return std::nullopt; }
    // Reading a link of the bytes taken failed where they were read (a
    // malformed pair, a line over the cap, a read), the first time: the
    // source does what its own ReadLink does at its first failure.
    virtual void ReadingFailed() { }
    // What was found while the bytes taken were read elsewhere, in the order
    // found: Warnings() holds it from now on.
    virtual void AddListWarnings(const std::vector<TInputWarning>& /*warnings*/) { }
};

// Makes the source that a run, a check or an import reads.
using TLinkSourceMaker = std::function<std::unique_ptr<TLinkSource>()>;

// The two-line link list.
std::unique_ptr<TLinkSource> MakeLinkListReader();
