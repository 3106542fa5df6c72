#include "directory/SiteWriting.h"

#include "conversion/records/LinksDbWriter.h"
#include "conversion/records/RecordLineFormat.h"
#include "conversion/run/RunConversion.h"
#include "directory/ColumnRules.h"
#include "directory/DirectoryLinks.h"
#include "directory/IdFile.h"
#include "directory/LinksDbReading.h"
#include "directory/PageBuild.h"
#include "directory/SiteError.h"
#include "directory/SiteIds.h"
#include "directory/SiteLink.h"
#include "directory/WrittenRecords.h"
#include "platform/Translation.h"

#include <algorithm>
#include <chrono>

namespace {

// What a look after the writing waits for first.
enum class TTurn {
    // Nothing: nothing showed a script at work.
    None,
    // ScriptsTurn since the ids were taken: a script that read links.db
    // before the import's lock, or the id file before its raise, has
    // written by then, and a long writing has given it that turn already.
    SinceTheIds,
    // ScriptsTurn from now: a script waiting for the lock that the import
    // has just given up takes it and writes.
    Whole,
};

// What links.db holds of the import's records: a record is kept only when
// its whole line is there as it was written, once.
struct TRecordsFound {
    int64_t Kept = 0;
    // The bytes links.db held.
    uint64_t Bytes = 0;
    // By the record's place in the import: its line is there as written, or
    // a line with its id is.
    std::vector<bool> AsWritten;
    std::vector<bool> IdThere;
    std::vector<int32_t> NotAsWritten; // there, but cut or changed: the first hundred
    int32_t LargestKept = 0;

    int64_t Missing() const { return std::count(IdThere.begin(), IdThere.end(), false); }
};

TRecordsFound FindRecords(TByteSource& source, TRecordColumns columns, int32_t first,
    const std::vector<uint64_t>& written, THeldIds& ids)
{
    TRecordsFound found;
    found.AsWritten.assign(written.size(), false);
    found.IdThere.assign(written.size(), false);
    TCountedSource linksDb(source);
    ForEachRecord(linksDb, columns, [&](int32_t id, std::string_view line) {
        ids.Add(id);
        int64_t at = int64_t(id) - first;
        if (at < 0 || at >= int64_t(written.size()))
            return true;
        found.IdThere[size_t(at)] = true;
        if (RecordLineHash(line) != written[size_t(at)]) {
            if (found.NotAsWritten.size() < TSiteFindings::Shown)
                found.NotAsWritten.push_back(id);
        } else if (!found.AsWritten[size_t(at)]) {
            found.AsWritten[size_t(at)] = true;
            ++found.Kept;
            found.LargestKept = std::max(found.LargestKept, id);
        }
        return true;
    });
    found.Bytes = linksDb.Bytes();
    return found;
}

// The run's outcome as links.db shows it: every record there as written,
// or a failure that says how many are not.
void SettleRun(const TRecordsFound& found, int64_t written, TSiteResult& result)
{
    TRunSummary& run = result.Run;
    if (found.Kept == written) {
        // A page build's rename after the writing took them into the new
        // file, or they were written again.
        if (run.Failure && run.Failure->Kind == TFailureKind::DbReplaced)
            run.Failure.reset();
        result.LostToRewrite = 0;
        result.NotAsWritten.clear();
        run.RecordsWritten = written;
        run.LastNumber = run.FirstNumber + static_cast<int32_t>(written) - 1;
        return;
    }
    result.LostToRewrite = written - found.Kept;
    result.NotAsWritten = found.NotAsWritten;
    run.RecordsWritten = found.Kept;
    run.LastNumber = found.LargestKept;
    run.Failure = TRunFailure { TFailureKind::DbReplaced,
        // TRANSLATORS: %1 the records lost, %2 the records written.
        Substitute(P_("rewritten by another program as the import wrote (the directory's page build, or its admin "
                      "deleting or modifying a link): %1 of the import's %2 records is not in it as written",
                       "rewritten by another program as the import wrote (the directory's page build, or its admin "
                       "deleting or modifying a link): %1 of the import's %2 records are not in it as written",
                       result.LostToRewrite),
            { std::to_string(result.LostToRewrite), std::to_string(written) }),
        0 };
}

// The writing pass of an import: the ids after the directory's largest,
// taken in the id file first; each link in the directory's values and
// trimmed as its writer trims them, written only when the check took it;
// and, after the last record, a look at what links.db holds of them.
class TSitePlan final : public TRunPlan {
public:
    TSitePlan(const TSettledImport& import, const TSiteCheck& check, const TSiteRecordCheck& records,
        const TWrittenRecords& written, TScripts scripts, const TNotice& notice, TSiteResult& result)
        : Import_(import)
        , Check_(check)
        , Records_(records)
        , Layout_(records.RecordLayout())
        , Written_(written)
        , Scripts_(scripts)
        , Notice_(notice)
        , Result_(result)
        , Text_(CheckedTextOf(import, check))
        , Placement_(PlacementOf(import))
    {
    }

    const TRecordLayout& Layout() const override { return Layout_; }
    TLinkValues LinkValues() const override
    {
        return Placement_.PlacesLinks() ? TLinkValues::LinksOwn : TLinkValues::RunsOwn;
    }
    // The file handed to the run was locked for the check.
    TTurns Turns() const override { return TTurns::WholeUse; }
    // links.db as the check locked it: the run writes in the same hold.
    void HandOver(std::unique_ptr<TByteSink> linksDb) { LinksDb_ = std::move(linksDb); }
    std::unique_ptr<TByteSink> OpenLinksDb(const TRunRequest&, TMissingFile, TTurns) override
    {
        return std::move(LinksDb_);
    }

    int32_t NumberBeforeFirst(TLinksDbWriter&) override
    {
        TTakenIds taken = TakeIds(Import_, Check_, Layout_.Keys(), Result_);
        IdsTakenAt_ = Import_.FileSystem->Now();
        if (!taken.IdFileAsChecked)
            Scripts_ = TScripts::AtWork;
        return taken.Before;
    }

    bool Takes(TLinkText& link) override
    {
        if (Import_.StopRequested())
            throw ESiteError(_("stopped by a signal"));
        uint32_t check = KeyCheckOf(link);
        TakeSiteLink(Import_, Text_, Placement_, link, Current_);
        FitToColumns(Import_, Records_, Current_);
        link = TLinkText(TrimmedAsTheDirectory(Current_.Url.Text), TrimmedAsTheDirectory(Current_.Title.Text),
            TrimmedAsTheDirectory(Current_.Description.Text));
        link.Category = Current_.Category;
        link.Date = Current_.Date;
        if (Next_ >= Check_.Links.size() || Check_.Links[Next_].KeyCheck != check)
            throw ESiteError(_("the list changed between its check and its writing"));
        return !Check_.Links[Next_++].LeftOut;
    }

    void End(TRunSummary& summary) override
    {
        Result_.Run = summary;
        if (Written_.TakenBack) {
            Result_.Run.RecordsWritten = 0;
            if (Result_.Run.Failure)
                // TRANSLATORS: %1 why the writing failed.
                Result_.Run.Failure->Reason
                    = Substitute(_("%1; links.db is as it was before the import"), { Result_.Run.Failure->Reason });
        } else if (!Written_.Lines.empty()) {
            try {
                LookAfterTheWriting();
            } catch (const ESiteError& failure) {
                Result_.LookAgainFailure = failure.what();
            }
        }
        summary = Result_.Run;
    }

private:
    std::unique_ptr<TByteSink> LinksDb_;

    void GiveTheScriptsTheirTurn(TTurn turn)
    {
        TFileSystem& fileSystem = *Import_.FileSystem;
        if (turn == TTurn::Whole)
            fileSystem.Sleep(ScriptsTurn);
        if (turn != TTurn::SinceTheIds)
            return;
        const auto left = IdsTakenAt_ + ScriptsTurn - fileSystem.Now();
        if (left > TFileSystem::TClock::duration::zero())
            fileSystem.Sleep(std::chrono::ceil<std::chrono::milliseconds>(left));
    }

    // links.db under the lock, once the directory's scripts have had `turn`
    // and any page build has ended; empty, the run said to have an unknown
    // outcome, when a build does not end within the wait.
    std::unique_ptr<TByteSink> LockAfterTheScriptsTurn(TTurn turn)
    {
        GiveTheScriptsTheirTurn(turn);
        try {
            // The records are written: a stop asked now must not leave them unlooked at.
            return LockLinksDbBetweenBuilds(*Import_.FileSystem, Import_.Files.LinksDb, Import_.PageBuildWait, Notice_,
                [] { return false; });
        } catch (const ESiteError& failure) {
            const int64_t count = static_cast<int64_t>(Written_.Lines.size());
            TRunSummary& run = Result_.Run;
            run.RecordsWritten = count;
            run.LastNumber = run.FirstNumber + static_cast<int32_t>(count) - 1;
            run.Failure = TRunFailure { TFailureKind::DbReplaced,
                // TRANSLATORS: %1 the records written, %2 why links.db could not be looked at after the writing.
                Substitute(P_("%2; whether its %1 record is in links.db is not known: look for it after the build",
                               "%2; whether its %1 records are in links.db is not known: look for them after the "
                               "build",
                               count),
                    { std::to_string(count), failure.what() }),
                0 };
            return nullptr;
        }
    }

    // links.db locked after the scripts' `turn` and read whole, into `found`
    // and `ids`; empty when the run's outcome is not known. The admin empties
    // links.db before it waits for the lock: a read cut short that way is
    // tried again once it has written.
    std::unique_ptr<TByteSink> LockAndFind(TRecordsFound& found, THeldIds& ids, TTurn turn)
    {
        constexpr int Tries = 5;
        for (int tried = 1;; ++tried) {
            std::unique_ptr<TByteSink> linksDb = LockAfterTheScriptsTurn(tried == 1 ? turn : TTurn::Whole);
            if (!linksDb)
                return nullptr;
            try {
                ids = THeldIds();
                ids.Reserve(Check_.DirectoryRecords + Written_.Lines.size() + 1024);
                std::unique_ptr<TByteSource> records = linksDb->ReadFromStart();
                found = FindRecords(*records, Layout_.Keys(), Result_.Run.FirstNumber, Written_.Lines, ids);
                return linksDb;
            } catch (const ELinkConversionError& failure) {
                if (tried == Tries || failure.Kind() != TFailureKind::DbReadFailed)
                    throw ESiteFileError(Import_.Files.LinksDb + ": " + failure.what());
            }
        }
    }

    // What a look at once shows of a script at work beside the import: a
    // record not there as written, links.db not what the check read and the
    // writing added (an admin that emptied it and waits for the lock to
    // write back what it read), or the id file not as the import left it.
    bool ShowsAScriptAtWork(const TRecordsFound& found) const
    {
        const uint64_t lineBreak
            = Check_.LinksDbRead.EndsInLineBreak ? 0 : (Check_.LineEnd == TLineEnd::CrLf ? 2 : 1);
        if (found.Kept != static_cast<int64_t>(Written_.Lines.size()) || !found.NotAsWritten.empty()
            || found.Bytes != Check_.LinksDbRead.Bytes + lineBreak + Written_.Bytes)
            return true;
        try {
            return PeekIdFile(*Import_.FileSystem, Import_.Files.IdFile) != Result_.IdFileValue;
        } catch (const ESiteError&) {
            // Looked at again after the turn, and said there.
            return true;
        }
    }

    // Writes again, under the lock of `linksDb`, the records whose ids a
    // rewrite took out of links.db, numbered as the writing numbered them:
    // the list read once more. One whose id is there, cut or changed, is
    // not: its id would then be held twice.
    void PutBack(const TRecordsFound& found, std::unique_ptr<TByteSink> linksDb)
    {
        TSitePlan again(Import_, Check_, Records_, Written_, Scripts_, Notice_, Result_);
        TWrittenRecords written;
        TLinksDbWriter writer(
            TRecordLineFormat(Layout_, TrimmedValues(Import_.Values), LinkValues()), Check_.LineEnd);
        writer.Open(std::make_unique<TRecordingSink>(std::move(linksDb), written));
        std::unique_ptr<TLinkSource> source = Import_.MakeLinkSource();
        source->Open([&] { return OpenListOf(Import_); });
        TLinkText link;
        size_t at = 0;
        while (!source->AtEnd() && at < found.IdThere.size() && source->ReadLink(link)) {
            if (!again.Takes(link))
                continue;
            if (!found.IdThere[at])
                writer.WriteRecord(Result_.Run.FirstNumber + static_cast<int32_t>(at), link);
            ++at;
        }
        source->Close();
        writer.Close();
        Result_.PutBack = writer.RecordsAppended();
    }

    // After the writing: the import's records looked for in links.db as a
    // page build or the admin left it, those taken out written again once,
    // the id file looked at again, and every id held twice named. Where the
    // scripts were seen at work they have their turn first; else a look at
    // once that shows one at work is taken again after its turn.
    void LookAfterTheWriting()
    {
        THeldIds ids;
        TRecordsFound found;
        const bool atWork = Scripts_ == TScripts::AtWork;
        std::unique_ptr<TByteSink> linksDb = LockAndFind(found, ids, atWork ? TTurn::SinceTheIds : TTurn::None);
        if (!linksDb)
            return;
        if (!atWork && ShowsAScriptAtWork(found)) {
            linksDb->Close();
            if (!(linksDb = LockAndFind(found, ids, TTurn::Whole)))
                return;
        }
        // As links.db stands, should the writing again fail.
        SettleRun(found, static_cast<int64_t>(Written_.Lines.size()), Result_);
        if (found.Missing() > 0) {
            try {
                PutBack(found, std::move(linksDb));
            } catch (const ELinkConversionError& failure) {
                throw ESiteFileError(Import_.Files.LinksDb + ": " + failure.what());
            }
            if (!(linksDb = LockAndFind(found, ids, TTurn::Whole)))
                return;
            SettleRun(found, static_cast<int64_t>(Written_.Lines.size()), Result_);
        }
        ForEachRecordIn(*Import_.FileSystem, Import_.Files.Validate, Layout_.Keys(), [&](int32_t id, std::string_view) {
            ids.Add(id);
            return true;
        });
        LookAgainAtTheIdFile(Import_, std::max<int64_t>(Result_.IdFileValue.value_or(0), ids.Largest()), Result_);
        auto [twice, twiceCount] = ids.HeldTwice(TSiteFindings::Shown);
        Result_.CollisionCount = twiceCount;
        for (int32_t id : twice)
            Result_.Collisions.push_back({ id, {} });
        if (!Result_.Collisions.empty())
            NameHolders(Import_, Layout_.Keys(), Result_);
        linksDb->Close();
    }

    const TSettledImport& Import_;
    const TSiteCheck& Check_;
    const TSiteRecordCheck& Records_;
    const TRecordLayout& Layout_;
    const TWrittenRecords& Written_;
    TScripts Scripts_;
    TFileSystem::TClock::time_point IdsTakenAt_;
    const TNotice& Notice_;
    TSiteResult& Result_;
    TListText Text_;
    TLinkPlacement Placement_;
    size_t Next_ = 0;
    TSiteLink Current_;
};

}

TScripts ScriptsSeen(TFileSystem& fileSystem, const TSiteFiles& files)
{
    if (PageBuildUnderWay(fileSystem, files.LinksDb))
        return TScripts::AtWork;
    const auto now = fileSystem.Now();
    for (const std::string* path : { &files.LinksDb, &files.IdFile, &files.Validate }) {
        // A time ahead of the clock (another machine's) counts as lately.
        std::optional<TFileSystem::TClock::time_point> modified = fileSystem.LookAtPath(*path).Modified;
        if (modified && now - *modified < ScriptsTurn)
            return TScripts::AtWork;
    }
    return TScripts::Quiet;
}

void WriteCheckedList(const TSettledImport& import, const TSiteCheck& check, const TSiteRecordCheck& records,
    std::unique_ptr<TByteSink> linksDb, TScripts scripts, const TNotice& notice, TRunEvents& events,
    TSiteResult& result)
{
    TWrittenRecords written;
    written.Lines.reserve(static_cast<size_t>(check.LinksToWrite));
    TSitePlan plan(import, check, records, written, scripts, notice, result);
    plan.HandOver(std::make_unique<TRecordingSink>(std::move(linksDb), written));
    RunConversion({ .Values = TrimmedValues(import.Values), .InputPath = import.InputPath,
                      .MakeLinkSource = import.MakeLinkSource, .LinksDbPath = import.Files.LinksDb,
                      .LineEnd = check.LineEnd, .FileSystem = import.FileSystem },
        plan, events);
}
