#pragma once

// What a run does beyond reading links and writing records, which a plain
// run and an import into a directory each decide their own way: the
// records' columns, where numbering starts (from a number given, or from
// what links.db holds under the writers' lock), which links are taken, and
// what is made sure of after the last record.

#include "conversion/records/LinksDbWriter.h"
#include "conversion/records/RecordLayout.h"
#include "conversion/records/RecordLineFormat.h"
#include "conversion/run/RunEvents.h"
#include "conversion/run/RunRequest.h"

#include <cstdint>
#include <string>

class TRunPlan {
public:
    virtual ~TRunPlan() = default;

    virtual const TRecordLayout& Layout() const { return TRecordLayout::Standard(); }
    // Whether Takes gives links their own category and date.
    virtual TLinkValues LinkValues() const { return TLinkValues::RunsOwn; }
    // How links.db is locked: for each block, or from its opening to the
    // last record, when numbering depends on what it holds.
    virtual TTurns Turns() const { return TTurns::PerBlock; }

    // Before anything is opened; throws to end the run before it touches a
    // file.
    virtual void Begin() {}
    // links.db for the run: the request's, opened through its file system.
    // A plan that holds links.db locked already hands over that file.
    // Throws EFileError as the file system does.
    virtual std::unique_ptr<TByteSink> OpenLinksDb(const TRunRequest& request, TMissingFile missing, TTurns turns)
    {
        return request.FileSystem->OpenToAppend(request.LinksDbPath, missing, turns);
    }
    // The number before the first record, with links.db open (and locked
    // for a whole-use plan).
    virtual int32_t NumberBeforeFirst(TLinksDbWriter& writer) = 0;
    // Whether `link` is written; neither reported nor numbered when not. The
    // plan may put the values in another form, valid until its next call.
    virtual bool Takes(TLinkText& /*link*/) { return true; }
    // Whether Takes takes every link as it is, each numbered after the one
    // before, so that a run may read the list in pieces on several threads
    // and number each piece's links from where it begins.
    virtual bool MayReadInPieces() const { return false; }
    // Once the files are closed, before the outcome is reported: the plan
    // may find that what links.db holds differs from what was written.
    virtual void End(TRunSummary& /*summary*/) {}
};

enum class TNumbering {
    // The first record gets the start number plus one.
    AfterStartNumber,
    // The first record gets the largest record number in links.db plus one,
    // and the start number is not read. Other Quorvane writers wait from the
    // look at links.db to the last record, so that runs at the same time
    // number one after another.
    AfterLargestInLinksDb,
};

// A run of the link list into links.db, numbered as the user asked.
class TPlainRunPlan final : public TRunPlan {
public:
    TPlainRunPlan(std::string startNumber, TNumbering numbering = TNumbering::AfterStartNumber);

    TTurns Turns() const override;
    void Begin() override;
    int32_t NumberBeforeFirst(TLinksDbWriter& writer) override;
    bool MayReadInPieces() const override { return true; }

private:
    std::string StartNumber_;
    TNumbering Numbering_;
    int32_t Parsed_ = 0;
};
