#pragma once

// What an import of a link list into a live LINKS directory is given, as
// the user gave it: the directory's files, the list, the values of its
// records, how links are placed and checked, and the encodings named.
// Knows nothing of how an import runs (directory/SiteImport.h).

#include "conversion/base/Conversion.h"
#include "conversion/base/LinkSource.h"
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

struct TSiteImportRequest {
    TSiteFiles Files;
    // Every file, lock, spool and wait of the import goes through it.
    TFileSystem* FileSystem = &SystemFileSystem();
    // The list, opened afresh through FileSystem for the check and again
    // for the writing: a file, not standard input, which reads once.
    std::string InputPath;
    // What reads the links out of the list's bytes.
    TLinkSourceMaker MakeLinkSource = MakeLinkListReader;
    // The number before the first id; empty: after the directory's largest
    // id, with one id left free (see ImportIntoSite).
    std::optional<int32_t> StartNumber;
    // The date, category, contact name and e-mail of every record.
    TRecordValues Values;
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
    // The encoding of links.db as the user names it; empty: as its bytes
    // show, else the list's (settled by TSettledImport).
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
    // Called when links.db is first locked for writing: from then on a stop
    // asked by the user is only recorded, and StopRequested tells of it.
    std::function<void()> HoldStops = [] {};
    std::function<bool()> StopRequested = [] { return false; };
};
