#pragma once

// The options of quorvane-convert, parsed GNU style: "--start 41",
// "--start=41", "-n 41" and "-n41" alike, short flags bundled, "--" ending
// the options and "-" naming standard input. Values are the arguments in the
// system's code page (SystemTextFromUtf8); one it cannot hold is a usage
// error, not a value with stand-ins for what it lacks.

#include "conversion/base/Conversion.h"
#include "conversion/run/InputFormat.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TCommandAction { Convert, Check, ShowHelp, ShowVersion };

struct TCommandLine {
    TCommandAction Action = TCommandAction::Convert;
    std::optional<std::string> StartNumber;
    // --start next: after the largest record number (of links.db, or of the
    // directory's files for an import), the start number not read.
    bool StartAfterLargest() const { return StartNumber == "next"; }
    std::string EntryDate;
    std::string Category;
    std::string ContactName;
    std::string ContactEmail;
    std::string LinksDbPath;
    bool LinksDbGiven = false;
    std::string InputPath;
    // What INPUT is: --from list, bookmarks or auto.
    TInputFormat InputFormat = TInputFormat::Recognized;
    bool Quiet = false;
    // --jobs N: the threads a long list is converted or checked on at once;
    // empty: as many as the processors the process may use.
    std::optional<size_t> Jobs;
    // An import into a LINKS directory: its data or admin folder, and the
    // files given instead of the folder's own.
    std::optional<std::string> SiteFolder;
    bool SkipDuplicates = false;
    bool SkipInvalid = false;
    bool Shorten = false;
    std::optional<std::string> IdFilePath;
    std::optional<std::string> CategoriesPath;
    // How links.db's lines end; empty: CR LF, or with --site as links.db's do.
    std::optional<TLineEnd> LineEnd;
    // --column NAME=VALUE: links.def's column NAME takes the import's VALUE.
    std::vector<std::pair<std::string, std::string>> ColumnMappings;
    // --value NAME=TEXT: links.def's column NAME takes TEXT in every record.
    std::vector<std::pair<std::string, std::string>> ColumnTexts;
    // With --site: links.db's encoding and the list's, by name.
    std::optional<std::string> DbEncoding;
    std::optional<std::string> InputEncoding;
    // With --site: how long to wait for the directory's page build, seconds.
    std::optional<std::string> BuildWait;
    // With --site: a bookmark's folder path as its category, and folders
    // (PATH=CATEGORY) that take a category of their own.
    bool FolderCategories = false;
    bool FolderSpacesAsUnderscores = false;
    std::vector<std::pair<std::string, std::string>> FolderMappings;
    // With --site: first-level folders that are roots like the browsers'.
    std::vector<std::string> RootFolders;
    // --date was given: it wins over the dates a bookmark file gives.
    bool DateGiven = false;
};

// The arguments after the program's name, as ProgramArguments gives them.
// The values a conversion writes and the arguments lack are the run's
// defaults (the window's start texts); other actions get none. An import
// into a directory takes today's date in the directory's form instead, and
// no category but the one given. Throws EUsageError.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
