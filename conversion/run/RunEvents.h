#pragma once

// What a run tells its front end, as it happens: it started, a link was
// read (before its record is written), and it ended, with what it wrote or
// why it failed. Each front end turns these into its own widgets and texts:
// the window into its status, log and error box, the command line into its
// log lines and summary. The outcome comes through here and nowhere else.

#include "conversion/base/Conversion.h"
#include "conversion/base/LinkLogWords.h"
#include "conversion/base/LinkSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A failure that ended a run.
struct TRunFailure {
    std::optional<TFailureKind> Kind; // empty for failures from outside the conversion
    std::string Reason;               // "no "http://" on the anchor line", ...
    int64_t Line = 0;                 // the input line, 0 where none applies
};

struct TRunSummary {
    // The records whose lines are in links.db, numbered from FirstNumber to
    // LastNumber; a failed run may have appended some.
    int64_t RecordsWritten = 0;
    int32_t FirstNumber = 0;
    int32_t LastNumber = 0;
    std::optional<TRunFailure> Failure;
    std::vector<TInputWarning> Warnings;
    // The entries the source left out by design (a bookmark file's other
    // schemes, separators).
    TLeftOutEntries LeftOut;

    bool Succeeded() const { return !Failure; }
};

class TRunEvents {
public:
    virtual ~TRunEvents() = default;

    // Before anything is parsed or opened.
    virtual void Started() = 0;
    // A link that is about to be written; its values, bytes of the input
    // unconverted, are valid during the call only.
    virtual void LinkRead(const TLinkText& link) = 0;
    // For a run that may read its list in pieces on several threads: the
    // words LinkRead logs of a link, made beside the reading. Null (the
    // default): the run reads the links one by one and tells each through
    // LinkRead, on its own thread.
    virtual const TLinkLogWords* LogWords() const { return nullptr; }
    // In place of LinkRead, once LogWords has given words that log links:
    // the links read before the records written next, in the list's order,
    // as those words, of one link or of several.
    virtual void LinksLogged(std::string_view /*log*/) { }
    // Once both files are closed: every record is in links.db.
    virtual void Succeeded(const TRunSummary& summary) = 0;
    // Once whatever the run opened is closed: the summary says why, and
    // which records the failure left in links.db.
    virtual void Failed(const TRunSummary& summary) = 0;
};
