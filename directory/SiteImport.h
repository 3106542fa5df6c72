#pragma once

// An import of a link list into a live LINKS directory, all or nothing: the
// whole list is checked first against the directory (pairs, duplicates of
// what it holds or has pending, ids that would collide or pass the largest),
// and only a list without a problem is written, in one run that holds the
// writers' lock on links.db and the directory's lock on its id file from
// the numbering to the id file's update. The ids go on after the largest of
// the id file, links.db and validate.db, so the directory's own forms go on
// after the import.

#include "conversion/ByteStream.h"
#include "conversion/Conversion.h"
#include "conversion/RunConversion.h"
#include "directory/SiteFiles.h"
#include "directory/SiteRecordLayout.h"
#include "directory/TextEncoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TDuplicates {
    Refuse, // a duplicate is a problem: nothing is written
    Skip,   // duplicates are left out and reported
};

struct TSiteImport {
    TSiteFiles Files;
    // Opens the list afresh, once for the check and once for the writing.
    TSourceOpener OpenInput;
    // The number before the first id; empty: the directory's largest id.
    std::optional<int32_t> StartNumber;
    // The date, category, contact name and e-mail of every record.
    TRunSettings Values;
    TDuplicates Duplicates = TDuplicates::Refuse;
    // How the records' lines end; empty: as links.db's last line does, or
    // the host's for a links.db without lines.
    std::optional<TLineEnd> LineEnd;
    // Columns of links.def that take a value of another name.
    std::vector<TColumnMapping> ColumnMappings;
    // The encoding of links.db; empty: as its bytes show, else the list's.
    std::optional<TEncoding> DbEncoding;
    // The list's encoding, when its values are to be converted into
    // links.db's; empty: its bytes must be valid in links.db's encoding.
    std::optional<TEncoding> InputEncoding;
    // The encoding of the values given on the command line; empty when
    // unknown: their bytes must then be valid in links.db's encoding.
    std::optional<TEncoding> ValuesEncoding;
};

// Settles links.db's encoding and converts the date, category, contact
// name and e-mail into it; throws ESiteError for a value it cannot hold.
void SettleEncoding(TSiteImport& import);

// What the check found, at an input line (0 where none applies).
struct TSiteFinding {
    int64_t Line = 0;
    std::string Text;
};

struct TSiteCheck {
    std::vector<TSiteFinding> Problems; // any at all: nothing may be written
    std::vector<TSiteFinding> Skipped;  // duplicates left out
    std::vector<TSiteFinding> Warnings;
    int64_t LinksToWrite = 0;
    int32_t FirstId = 0; // as the directory stands at the check
    // For each well-formed link of the list in order: its address as
    // duplicates are found, and whether it is left out.
    std::vector<std::string> LinkKeys;
    std::vector<bool> LeftOut;
};

// Refuses a date the directory cannot read, a category it has no page for,
// a links.def it cannot be written by: throws ESiteError saying what it
// takes.
void RefuseValuesTheSiteRejects(const TSiteImport& import);

// Reads the directory and the whole list; writes nothing. Throws ESiteError
// for a directory file that cannot be read.
TSiteCheck CheckSiteImport(const TSiteImport& import);

struct TSiteResult {
    TRunSummary Run;
    // What the id file holds now, when the import replaced it.
    std::optional<int32_t> IdFileValue;
    // Why the id file could not be replaced, when records were written.
    std::optional<std::string> IdFileFailure;
};

// Writes a list whose check found no problem, reporting through the view as
// a run does; the id file is updated whenever records were written, also
// when the run failed after them.
TSiteResult WriteSiteImport(const TSiteImport& import, const TSiteCheck& check, TRunView& view);
