#pragma once

// An import of a link list into a live LINKS directory, all or nothing: the
// whole list is checked against the directory (pairs, duplicates of what it
// holds or has pending, ids that would collide or pass the largest, room on
// the disk) under the writers' lock on links.db, so that imports at the same
// time check one after another, and only a list without a problem is
// written, in the same hold of that lock. Its ids are taken in the id file
// before the first record is written, under the id file's lock held for
// that moment only; a block that fails takes every record back out.
//
// The directory's own scripts take neither lock as an import needs: its page
// build copies links.db and renames the copy over it, its admin reads
// links.db and empties it before it locks it to write back what it read, its
// add form reads the id file before it locks it. The import waits for a
// build it sees; once the scripts have had their turn after the writing, it
// looks at links.db under the lock for each of its records, whole as it
// wrote it, at the id file for a number lowered or one nobody gave, and at
// links.db and validate.db for every id held twice.

#include "platform/ByteStream.h"
#include "conversion/Conversion.h"
#include "conversion/LinkSource.h"
#include "conversion/RunConversion.h"
#include "conversion/RunEvents.h"
#include "directory/LinkPlacement.h"
#include "directory/SiteFiles.h"
#include "directory/SiteRecordLayout.h"
#include "directory/TextEncoding.h"
#include "platform/FileSystem.h"
#include "platform/SystemFileSystem.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TDuplicates {
    Refuse, // a duplicate is a problem: nothing is written
    Skip,   // duplicates are left out and reported
};

struct TSiteImport {
    TSiteFiles Files;
    // Every file, lock, spool and wait of the import goes through it. A
    // member rather than a parameter: the import is a copyable value that
    // says where it reads and writes, as Files and OpenInput do, and the
    // functions that take it keep their signatures.
    TFileSystem* FileSystem = &SystemFileSystem();
    // Opens the list afresh, once for the check and once for the writing.
    TSourceOpener OpenInput;
    // What reads the links out of the list's bytes.
    TLinkSourceMaker MakeLinkSource = MakeLinkListReader;
    // The number before the first id; empty: after the directory's largest
    // id, with one id left free (see ImportIntoSite).
    std::optional<int32_t> StartNumber;
    // The date, category, contact name and e-mail of every record.
    TRunSettings Values;
    // How a link's own folder and date added (a bookmark file's) place it
    // instead: its categories must be in categories.db.
    TPlacementRules Placement;
    TDuplicates Duplicates = TDuplicates::Refuse;
    // A link that breaks a rule of links.def is left out and listed instead
    // of refusing the list.
    bool SkipInvalid = false;
    // A title or description longer than its column is cut at a character's
    // end and marked "...", instead of breaking the column's rule.
    bool Shorten = false;
    // How the records' lines end; empty: as links.db's last line does, or
    // the host's for a links.db without lines.
    std::optional<TLineEnd> LineEnd;
    // Columns of links.def that take a value of another name.
    std::vector<TColumnMapping> ColumnMappings;
    // Columns of links.def that take a text given on the command line.
    std::vector<TColumnText> ColumnTexts;
    // The encoding of links.db; empty: as its bytes show, else the list's.
    std::optional<TEncoding> DbEncoding;
    // The list's encoding, when its values are to be converted into
    // links.db's; empty: its bytes must be valid in links.db's encoding.
    std::optional<TEncoding> InputEncoding;
    // The list's encoding when it is neither of the directory's (a Western
    // one, windows-1252): its values are converted into links.db's.
    std::optional<std::string> InputCharset;
    // The encoding of the values given on the command line; empty when
    // unknown: their bytes must then be valid in links.db's encoding.
    std::optional<TEncoding> ValuesEncoding;
    // The name of the locale's encoding the values were read in, for
    // messages ("UTF-8", "ANSI_X3.4-1968").
    std::string ValuesLocale;
    // How long a page build of the directory is waited for.
    std::chrono::milliseconds PageBuildWait = std::chrono::minutes(10);
    // Told what the import waits for, once it has waited a second.
    std::function<void(const std::string& text)> Notice = [](const std::string&) {};
    // Called when links.db is first locked for writing: from then on a stop
    // asked by the user is only recorded, and StopRequested tells of it.
    std::function<void()> HoldStops = [] {};
    std::function<bool()> StopRequested = [] { return false; };
};

// What links.db's bytes show of its encoding; empty for ASCII only. Throws
// ESiteError for bytes valid in both, which only the user can tell apart.
std::optional<TEncoding> DbEncodingShown(TByteSource& source, const std::string& path);

// Settles links.db's encoding and converts the date, category, contact
// name and e-mail into it; throws ESiteError for a value it cannot hold.
void SettleEncoding(TSiteImport& import);

// What the check found, at an input line (0 where none applies).
struct TSiteFinding {
    int64_t Line = 0;
    std::string Text;
};

// Findings of one kind: the first hundred, and how many in all.
struct TSiteFindings {
    static constexpr size_t Shown = 100;
    std::vector<TSiteFinding> First;
    int64_t Count = 0;

    void Add(int64_t line, std::string text);
    bool Empty() const { return Count == 0; }
};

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
void RefuseValuesTheSiteRejects(const TSiteImport& import);

// Reads the directory and the whole list; writes nothing and takes no lock.
// Throws ESiteError for a directory file that cannot be read.
TSiteCheck CheckSiteImport(const TSiteImport& import);

// An id that two or more records of links.db and validate.db hold after the
// import, whoever gave it: the first few records with it.
struct TIdCollision {
    struct THolder {
        std::string File; // the path of links.db or validate.db
        std::string Url;
    };
    int32_t Id = 0;
    std::vector<THolder> Holders;
};

struct TSiteResult {
    TSiteCheck Check;
    // Whether the check let the list be written; when it did not, nothing
    // was.
    bool Written = false;
    TRunSummary Run;
    // What the id file holds now, once the import raised it.
    std::optional<int64_t> IdFileValue;
    // A number the id file held after the writing that neither the import
    // nor the directory's add form gave (the form's shorter number written
    // over the start of the import's), which the import put back.
    std::optional<int64_t> IdFileNobodysNumber;
    // Records of the import that are not in links.db as written, said in
    // Run.Failure: a page build or the admin rewrote links.db meanwhile.
    int64_t LostToRewrite = 0;
    // Of them, the ids whose line is there, but cut or changed: the first
    // hundred.
    std::vector<int32_t> NotAsWritten;
    // Records that a rewrite took out and the import wrote again.
    int64_t PutBack = 0;
    // The ids held twice, the first hundred, and how many in all.
    std::vector<TIdCollision> Collisions;
    int64_t CollisionCount = 0;
    // Why the id file and the pending links could not be looked at again
    // after the writing.
    std::optional<std::string> LookAgainFailure;
};

// Checks the list under the writers' lock on links.db and, when the check
// finds no problem, writes it, reporting its links through the events;
// `checked` is told what the check found before anything is written. Ids go
// on after the largest of the id file, links.db and validate.db with one id
// left free: the directory's add form that read the id file just before the
// import gives that one, not the import's first. Throws ESiteError for a
// directory file that cannot be read or locked, or a page build that does
// not end within the wait (or has stopped, leaving its copy).
TSiteResult ImportIntoSite(
    const TSiteImport& import, TRunEvents& events, const std::function<void(const TSiteCheck& check)>& checked);
