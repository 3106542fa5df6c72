#pragma once

// The check of an import: the whole list read against the directory (its
// pairs, duplicates of what the directory holds or has pending, ids that
// would collide or pass the largest, links.def's rules, room on the disk),
// and what a list must have before it is read at all. Writes nothing.

#include "conversion/base/LinkSource.h"
#include "directory/SettledImport.h"
#include "directory/SiteFindings.h"
#include "directory/SiteRecordCheck.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// The largest id a directory's record can have.
inline constexpr int64_t LargestId = std::numeric_limits<int32_t>::max();

struct TSiteCheck {
    TSiteFindings Problems; // any at all: nothing may be written
    TSiteFindings Skipped;  // duplicates left out
    TSiteFindings Warnings;
    int64_t LinksToWrite = 0;
    // The bytes their records take in links.db.
    uint64_t BytesToWrite = 0;
    int32_t FirstId = 0; // as the directory stands at the check
    // How the new records' lines end.
    TLineEnd LineEnd = TLineEnd::Lf;
    // The largest id the directory's files showed at the check.
    int64_t LargestKnownId = 0;
    // What the id file held at the check; empty for none. The add form
    // empties it before it waits for its lock: another number, or none,
    // once the import locks it, is a form at work.
    std::optional<int64_t> IdFileAtCheck;
    // links.db as the check read it, so that the look after the writing
    // tells another program's change from the import's own records.
    struct TLinksDbRead {
        uint64_t Bytes = 0;
        // The records go in on a line of their own, after a line break
        // the writer puts in where the last line has none.
        bool EndsInLineBreak = true;
    };
    TLinksDbRead LinksDbRead;
    // The records of links.db and validate.db at the check.
    uint64_t DirectoryRecords = 0;
    // The encoding the list's source named for its values (a bookmark
    // file's charset), which they are converted from.
    std::optional<TEncoding> SourceEncoding;
    // The source's addresses may end in the quote of their href="...".
    bool ClosingQuotes = false;
    // The charset the source named, when it is neither of the directory's
    // encodings (windows-1252) and the import can convert it.
    std::optional<std::string> SourceCharset;
    // The entries the source left out by design (a bookmark file's other
    // schemes and separators).
    TLeftOutEntries LeftOut;
    // The folders taken as a browser's roots, whose links take the path
    // below them: each once, in the order the links meet them, the first
    // MostRootFolders of them; in links.db's encoding.
    static constexpr size_t MostRootFolders = 20;
    std::vector<std::string> RootFolders;
    // Each well-formed link of the list, in order.
    struct TCheckedLink {
        // Part of a hash of its values as the list gave them, to see that
        // the list read again is the one checked.
        uint32_t KeyCheck = 0;
        bool LeftOut = false;
    };
    std::vector<TCheckedLink> Links;
};

// Refuses a date the directory cannot read, a category it has no page for,
// a links.def it cannot be written by, site files that are no regular files
// or one file given twice, an id below 0: throws ESiteError saying what it
// takes.
void RefuseValuesTheSiteRejects(const TSettledImport& import);

// Reads the directory and the whole list; writes nothing and takes no lock.
// Throws ESiteError for a directory file that cannot be read.
TSiteCheck CheckSiteImport(const TSettledImport& import);
// The same with links.def's columns and rules read already.
TSiteCheck CheckSiteImport(const TSettledImport& import, const TSiteRecordCheck& records);
