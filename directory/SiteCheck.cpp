#include "directory/SiteCheck.h"

#include "conversion/list/LinkListCheck.h"
#include "conversion/list/LinkWarnings.h"
#include "conversion/records/RecordLineFormat.h"
#include "directory/Categories.h"
#include "directory/ColumnRules.h"
#include "directory/DirectoryDate.h"
#include "directory/DirectoryLineEnd.h"
#include "directory/DirectoryLinks.h"
#include "directory/LinksDbReading.h"
#include "directory/IdFile.h"
#include "directory/SiteError.h"
#include "directory/SiteLink.h"
#include "platform/Translation.h"

#include <algorithm>
#include <map>

namespace {

// The length of the ID column of the directory's links.def as it comes.
constexpr int64_t LargestIdOfEightDigits = 99999999;

std::string JoinedWith(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : std::string(separator)) + text;
    return joined;
}

// The names quoted for a message, control bytes shown escaped.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "\"" : ", \"") + ShownInMessage(name) + "\"";
    return text;
}

// The links the directory holds and has pending: links.db's as one reading
// of it found them, validate.db's read for the check. A record of links.db
// is named before one of validate.db.
class TKnownLinks {
public:
    TKnownLinks(const TLinksDbReading& linksDb, TFileSystem& fileSystem, const TSiteFiles& files)
        : Held_(*linksDb.Links)
        , Pending_(linksDb.Columns)
    {
        ReadSiteFile(fileSystem, files.Validate, [&](TByteSource& source) { Pending_.Read(source, "validate.db"); });
    }

    std::optional<TKnownLink> Find(const TKeyHash& key) const
    {
        if (std::optional<TKnownLink> held = Held_.Find(key))
            return held;
        return Pending_.Find(key);
    }
    // Pending links are few: theirs stay in the processor's cache.
    void Prefetch(const TKeyHash& key) const { Held_.Prefetch(key); }
    std::optional<TKnownLink> IdWithin(int32_t first, int32_t last) const
    {
        std::optional<TKnownLink> held = Held_.IdWithin(first, last), pending = Pending_.IdWithin(first, last);
        return !pending || (held && held->Id <= pending->Id) ? held : pending;
    }
    std::optional<int32_t> LargestId() const
    {
        if (!Held_.LargestId() || !Pending_.LargestId())
            return Held_.LargestId() ? Held_.LargestId() : Pending_.LargestId();
        return std::max(*Held_.LargestId(), *Pending_.LargestId());
    }
    uint64_t Records() const { return Held_.Records() + Pending_.Records(); }

private:
    const TDirectoryLinks& Held_;
    TDirectoryLinks Pending_;
};

// links.db as the settled import read it, taken from it, where it is still
// so and holds the records in the columns the check takes; else read now.
const TLinksDbReading& LinksDbAsItIs(const TSettledImport& import, TRecordColumns columns,
    std::shared_ptr<const TLinksDbReading>& taken, std::optional<TLinksDbReading>& readNow)
{
    taken = std::exchange(import.LinksDbRead, nullptr);
    const TLinksDbReading* read = taken.get();
    if (read && read->Links && read->Columns.Id == columns.Id && read->Columns.Url == columns.Url
        && read->Unchanged(*import.FileSystem, import.Files.LinksDb))
        return *read;
    return readNow.emplace(ReadLinksDb(*import.FileSystem, import.Files.LinksDb, columns));
}

// The list's bytes, counted as its reader reads them: how far into the list
// its first links go tells how many it holds.
class TListBytes final : public TByteSource {
public:
    TListBytes(std::unique_ptr<TByteSource> source, uint64_t& read)
        : Source_(std::move(source))
        , Read_(read)
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        size_t read = Source_->Read(buffer, capacity);
        Read_ += read;
        return read;
    }
    std::optional<TFileIdentity> Identity() const override { return Source_->Identity(); }

private:
    std::unique_ptr<TByteSource> Source_;
    uint64_t& Read_;
};

// The links of the list whose bytes tell how many it holds: as many as a
// list's read-ahead holds several times over.
constexpr size_t LinksToPlanBy = 4096;

// A category that links take and categories.db lacks: the folder of the
// first, and how many.
struct TMissingCategory {
    std::string Folder;
    int64_t Links = 0;
};

// The links of the list, checked against the directory, its rules and each
// other; ids are given as they would be from `start` on.
class TListCheck {
public:
    TListCheck(const TSettledImport& import, const TLinkSource& source, const TKnownLinks& links,
        const TSiteRecordCheck& records, const TCategories& categories, int64_t start, TSiteCheck& check,
        const uint64_t& listRead)
        : Import_(import)
        , Source_(source)
        , Links_(links)
        , Records_(records)
        , Categories_(categories)
        , Placement_(PlacementOf(import))
        , Format_(records.RecordLayout(), TrimmedValues(import.Values),
              Placement_.PlacesLinks() ? TLinkValues::LinksOwn : TLinkValues::RunsOwn)
        , Start_(start)
        , Check_(check)
        , ListRead_(listRead)
        , ListBytes_(import.FileSystem->LookAtPath(import.InputPath).Size.value_or(0))
    {
    }

    // Takes each link in two steps: what it is as the directory holds it,
    // its warnings and its key at once, the key's places in the tables
    // asked of memory; and what it duplicates, its id and its rules once a
    // few more links have been read, by when those places are there. Every
    // finding comes in the order it would one link at a time.
    void Take(const TLinkText& given, int64_t line)
    {
        if (Import_.StopRequested())
            throw ESiteError(_("stopped by a signal before anything was written"));
        if (Pending_ == Ahead)
            SettleFirst();
        if (!std::exchange(TextSettled_, true))
            SettleText(line);
        TTaken& taken = Unsettled_[(First_ + Pending_) % Ahead];
        TSiteLink& site = taken.Site;
        try {
            TakeSiteLink(Import_, Text_, Placement_, given, site);
        } catch (const ETextNotConverted& failure) {
            // The links before it have their findings first.
            SettlePending();
            if (!std::exchange(EncodingRefused_, true))
                // TRANSLATORS: %1 which value is not converted and why, %2 links.db's encoding.
                Check_.Problems.Add(line, Substitute(_("%1 (links.db is %2; --input-encoding names the list's)"),
                    { failure.what(), NameOf(Import_.Encoding) }));
            site.Url.Text = given.Url;
            site.Title.Text = given.Title;
            site.Description.Text = given.Description;
        }
        if (Placement_.PlacesLinks())
            NoteRootFolder(Placement_.RootFolderOf(site.Folder.Text, given.OutermostFolderIsRoot));
        if (FitToColumns(Import_, Records_, site))
            ++Shortened_;
        const TLinkText record = site.Text();
        if (site.QuoteLeftOut && !std::exchange(QuoteTold_, true))
            // The address as written, its closing quote already left out.
            Check_.Warnings.Add(line, Substitute(_("warning: the address \"%1\" and any other quoted one are written "
                                                   "without their closing quote, as the directory holds addresses"),
                { site.Url.Text }));
        for (std::string& warning : WarningsOfLink(record, AddressQuotesOf(Source_)))
            Check_.Warnings.Add(line, std::move(warning));
        taken.Key = AddressKey(TrimmedAsTheDirectory(record.Url));
        Links_.Prefetch(taken.Key);
        Seen_.Prefetch(taken.Key);
        site.KeepValues();
        taken.Line = line;
        taken.KeyCheck = KeyCheckOf(given);
        ++Pending_;
        if (++Taken_ == LinksToPlanBy)
            PlanRoom();
    }

    // The links taken and not yet settled, in order: before a problem of
    // the list's own is reported, and once the last link is taken.
    void SettlePending()
    {
        while (Pending_ > 0)
            SettleFirst();
    }

private:
    void SettleFirst()
    {
        const TTaken& taken = Unsettled_[First_];
        First_ = (First_ + 1) % Ahead;
        --Pending_;
        const int64_t line = taken.Line;
        const TSiteLink& site = taken.Site;
        const TLinkText record = site.Text();
        std::optional<std::string> duplicate = DuplicateOf(taken.Key, line, record.Url);
        Check_.Links.push_back({ taken.KeyCheck, duplicate.has_value() });
        if (!duplicate) {
            int32_t id = static_cast<int32_t>(std::min(Start_ + Check_.LinksToWrite + 1, LargestId));
            std::vector<std::string> refusals = Records_.Refusals(id, record, Import_.Values);
            if (!refusals.empty() && Import_.SkipInvalid) {
                Check_.Links.back().LeftOut = true;
                Check_.Skipped.Add(line,
                    // TRANSLATORS: %1 the address, %2 why the directory would refuse its record.
                    Substitute(_("skipped: \"%1\": %2"), { record.Url, JoinedWith(refusals, "; ") }));
                return;
            }
            ++Check_.LinksToWrite;
            Check_.BytesToWrite += RecordBytes(id, site);
            TakePlace(site);
            for (std::string& refusal : refusals)
                Check_.Problems.Add(line, std::move(refusal));
            return;
        }
        if (Import_.Duplicates == TDuplicates::Skip)
            // TRANSLATORS: %1 why the link is not written.
            Check_.Skipped.Add(line, Substitute(_("skipped: %1"), { *duplicate }));
        else
            Check_.Problems.Add(line, std::move(*duplicate));
    }

public:
    // Once the last link is taken: the categories links take that have no
    // page, and the dates added that the links could not keep.
    void Finish()
    {
        SettlePending();
        for (const auto& [category, missing] : Missing_) {
            std::string links = Counted(P_("%1 link", "%1 links", missing.Links), missing.Links);
            Check_.Problems.Add(0,
                // TRANSLATORS: %1 the category, %2 the folder of its first link, %3 "2 links", %4 categories.db,
                // %5 the names in categories.db nearest to it.
                Substitute(category.find(' ') == std::string::npos || Import_.Placement.SpacesAsUnderscores
                        ? _("category \"%1\" (the folder \"%2\", %3) is not in %4; the nearest: %5")
                        // TRANSLATORS: as the message before, for a category with a space.
                        : _("category \"%1\" (the folder \"%2\", %3) is not in %4; the nearest: %5 "
                            "(--folder-spaces-as-underscores takes each space as _)"),
                    { ShownInMessage(category), ShownInMessage(missing.Folder), links, Import_.Files.Categories,
                        Joined(Categories_.Closest(category, 5)) }));
        }
        if (Shortened_ > 0)
            Check_.Warnings.Add(0,
                Counted(P_("warning: %1 link's title or description was shortened to the length of their column, "
                           "marked \"...\"",
                            "warning: %1 links' titles or descriptions were shortened to the length of their column, "
                            "marked \"...\"",
                            Shortened_),
                    Shortened_));
        if (DatesOfTheRun_ > 0)
            Check_.Warnings.Add(0,
                // TRANSLATORS: %2 the import's date, as 22-Dec-2026.
                Substitute(P_("warning: %1 link has no date added that the directory can use (none, 0, not a "
                              "number, or of a year not of four digits) and takes the import's, %2",
                               "warning: %1 links have no date added that the directory can use (none, 0, not a "
                               "number, or of a year not of four digits) and take the import's, %2",
                               DatesOfTheRun_),
                    { std::to_string(DatesOfTheRun_), Import_.Values.EntryDate }));
    }

private:
    // Room for as many links as the list's size says it holds, a little
    // more, made once: a list's keys and the check's note of each link
    // never grow by doubling.
    void PlanRoom()
    {
        if (ListRead_ == 0 || ListBytes_ <= ListRead_)
            return;
        const uint64_t links = static_cast<uint64_t>(
            static_cast<double>(Taken_) * static_cast<double>(ListBytes_) / static_cast<double>(ListRead_) * 1.1);
        Seen_.Expect(links);
        Check_.Links.reserve(links);
    }

    void NoteRootFolder(std::string_view root)
    {
        std::vector<std::string>& roots = Check_.RootFolders;
        if (root.empty() || roots.size() >= TSiteCheck::MostRootFolders
            || std::find(roots.begin(), roots.end(), root) != roots.end())
            return;
        roots.emplace_back(root);
    }

    // The bytes of the link's record as the writing formats it.
    uint64_t RecordBytes(int32_t id, const TSiteLink& site)
    {
        TLinkText link(TrimmedAsTheDirectory(site.Url.Text), TrimmedAsTheDirectory(site.Title.Text),
            TrimmedAsTheDirectory(site.Description.Text));
        link.Category = site.Category;
        link.Date = site.Date;
        Line_.resize(Format_.Room(link));
        const char* end = Format_.Write(Line_.data(), id, link);
        return static_cast<uint64_t>(end - Line_.data()) + (Check_.LineEnd == TLineEnd::CrLf ? 1 : 0);
    }

    // The source has read its charset by the time it gives the first link.
    void SettleText(int64_t line)
    {
        if (std::optional<std::string> charset = Source_.ValuesCharset()) {
            Check_.SourceEncoding = DirectoryEncodingOfCharset(*charset);
            if (!Check_.SourceEncoding && KnowsCharset(*charset))
                Check_.SourceCharset = *charset;
            if (!Check_.SourceEncoding && !Check_.SourceCharset && !Import_.InputEncoding && !Import_.InputCharset)
                Check_.Problems.Add(line,
                    Substitute(_("the file's charset \"%1\" is not one this system converts: name the encoding its "
                                 "text is in with --input-encoding"),
                        { ShownInMessage(*charset) }));
        }
        Check_.ClosingQuotes = Source_.AddressesKeepClosingQuotes();
        Text_ = ListTextOf(Import_, Check_);
        GivesDates_ = Source_.GivesDatesAdded();
    }

    void TakePlace(const TSiteLink& site)
    {
        if (GivesDates_ && Import_.Placement.DatesAdded && site.Date.empty())
            ++DatesOfTheRun_;
        if (site.Category.empty() || Categories_.Contains(site.Category))
            return;
        TMissingCategory& missing = Missing_[site.Category];
        if (missing.Links++ == 0)
            missing.Folder = site.Folder.Text;
    }

    // What `url` duplicates, said in a sentence; none when it is new.
    std::optional<std::string> DuplicateOf(const TKeyHash& key, int64_t line, std::string_view url)
    {
        if (std::optional<TKnownLink> known = Links_.Find(key))
            // TRANSLATORS: %1 the address, %2 the id of the record that holds it, %3 links.db or validate.db.
            return Substitute(_("\"%1\" is a duplicate of id %2 in %3"),
                { url, std::to_string(known->Id), known->File });
        if (std::optional<int64_t> earlier = Seen_.EarlierLine(key, line))
            // TRANSLATORS: %1 the address, %2 the list's line that has it first.
            return Substitute(_("\"%1\" is a duplicate of line %2"), { url, std::to_string(*earlier) });
        return std::nullopt;
    }

    const TSettledImport& Import_;
    const TLinkSource& Source_;
    const TKnownLinks& Links_;
    const TSiteRecordCheck& Records_;
    const TCategories& Categories_;
    TLinkPlacement Placement_;
    TRecordLineFormat Format_;
    std::string Line_; // room for a record's line, kept from link to link
    int64_t Start_;
    TSiteCheck& Check_;
    // The bytes of the list read so far, and its size.
    const uint64_t& ListRead_;
    uint64_t ListBytes_;
    uint64_t Taken_ = 0;
    TListKeys Seen_;
    bool TextSettled_ = false;
    TListText Text_;
    // The links taken and not yet settled, from First_ on, the room of
    // their values kept from link to link: as many as are read while memory
    // fetches the places of a key.
    static constexpr size_t Ahead = 4;
    struct TTaken {
        TSiteLink Site;
        int64_t Line = 0;
        TKeyHash Key;
        uint32_t KeyCheck = 0;
    };
    TTaken Unsettled_[Ahead];
    size_t First_ = 0;
    size_t Pending_ = 0;
    bool GivesDates_ = false;
    int64_t DatesOfTheRun_ = 0;
    int64_t Shortened_ = 0;
    std::map<std::string, TMissingCategory> Missing_;
    bool EncodingRefused_ = false;
    bool QuoteTold_ = false;
};

void CheckList(const TSettledImport& import, const TKnownLinks& links, const TSiteRecordCheck& records,
    const TCategories& categories, int64_t start, TSiteCheck& check)
{
    std::unique_ptr<TLinkSource> source = import.MakeLinkSource();
    TLinkSource& reader = *source;
    uint64_t listRead = 0;
    reader.Open([&] { return std::make_unique<TListBytes>(OpenListOf(import), listRead); });
    TListCheck list(import, reader, links, records, categories, start, check, listRead);
    try {
        CheckLinkList(
            reader,
            [&](const ELinkConversionError& problem) {
                list.SettlePending();
                check.Problems.Add(problem.Line(), problem.what());
            },
            [&](const TLinkText& link, int64_t line) { list.Take(link, line); });
    } catch (const ELinkConversionError& problem) {
        list.SettlePending();
        check.Problems.Add(problem.Line(), problem.what());
    }
    list.Finish();
    check.LeftOut = reader.LeftOut();
    for (const TInputWarning& warning : reader.Warnings())
        check.Warnings.Add(warning.Line, Substitute(_("warning: %1"), { warning.Describe() }));
}

void CheckIds(const TSettledImport& import, const TKnownLinks& links, int64_t start, TSiteCheck& check)
{
    int64_t last = start + check.LinksToWrite;
    check.FirstId = static_cast<int32_t>(std::min(start + 1, LargestId));
    if (last > LargestId) {
        check.Problems.Add(0, Substitute(_("the ids %1 to %2 would pass the largest, 2147483647"),
            { std::to_string(start + 1), std::to_string(last) }));
        return;
    }
    if (import.StartNumber && check.LinksToWrite > 0) {
        if (std::optional<TKnownLink> taken = links.IdWithin(check.FirstId, static_cast<int32_t>(last)))
            // TRANSLATORS: %1 the start number, %2 an id, %3 links.db or validate.db.
            check.Problems.Add(0, Substitute(_("--start %1: id %2 is taken in %3 already"),
                { std::to_string(start), std::to_string(taken->Id), taken->File }));
    }
    if (last > LargestIdOfEightDigits)
        check.Warnings.Add(0, Substitute(_("warning: ids up to %1 are longer than the directory's 8 digits"),
            { std::to_string(last) }));
}

// A disk that fills part-way takes every record back out again: its room
// is looked at first. Another program may fill it meanwhile, so this spares
// the user a run that cannot succeed, and no more.
void CheckRoom(const TSettledImport& import, TSiteCheck& check)
{
    std::optional<uint64_t> room = import.FileSystem->FreeSpace(import.Files.LinksDb);
    if (room && *room < check.BytesToWrite)
        // TRANSLATORS: %1 links.db, %2 and %3 numbers of bytes.
        check.Problems.Add(0, Substitute(_("%1: its disk has room for %2 bytes, and the records take %3"),
            { import.Files.LinksDb, std::to_string(*room), std::to_string(check.BytesToWrite) }));
}

// Also where links.def's index variables and its names disagree: the
// directory's scripts go by the index.
void WarnOfColumns(const TSiteRecordCheck& records, TSiteCheck& check)
{
    for (const std::string& disagreement : records.Layout().Disagreements())
        check.Warnings.Add(0, disagreement);
    std::vector<std::string> missing = records.Layout().ValuesWithoutColumn();
    if (!missing.empty())
        // TRANSLATORS: %1 the names of the values, as "Description", "Contact Name".
        check.Warnings.Add(0, Substitute(_("warning: links.def has no column for %1: the import's values for them are "
                                           "not written"),
            { Joined(missing) }));
}

// How the new records' lines end: as asked, else as links.db's last line
// does, or the host's for a links.db without lines. The directory's Perl on
// Unix reads a CR LF record's CR as the end of its last field, so CR LF into
// a links.db of LF lines is warned of.
TLineEnd SettleLineEnd(const TSettledImport& import, const TLinksDbReading& linksDb, TSiteCheck& check)
{
    if (import.LineEnd == TLineEnd::Lf)
        return TLineEnd::Lf;
    const std::optional<TLineEnd> last = linksDb.LastLineEnd;
    if (import.LineEnd == TLineEnd::CrLf && last == TLineEnd::Lf)
        check.Warnings.Add(0, _("warning: links.db's lines end in LF: with --line-end crlf the directory keeps a CR "
                                "at the end of each new record's last field"));
    return import.LineEnd.value_or(last.value_or(HostLineEnd()));
}

TCategories ReadCategories(const TSettledImport& import)
{
    TCategories categories;
    ReadSiteFile(*import.FileSystem, import.Files.Categories, [&](TByteSource& source) { categories = TCategories::Read(source); });
    return categories;
}

}

TSiteCheck CheckSiteImport(const TSettledImport& import, const TSiteRecordCheck& records)
{
    TSiteCheck check;
    std::shared_ptr<const TLinksDbReading> taken;
    std::optional<TLinksDbReading> readNow;
    const TLinksDbReading& linksDb = LinksDbAsItIs(import, records.RecordLayout().Keys(), taken, readNow);
    check.LinksDbRead = { linksDb.Bytes, linksDb.EndsInLineBreak };
    const TKnownLinks links(linksDb, *import.FileSystem, import.Files);
    check.DirectoryRecords = links.Records();
    check.IdFileAtCheck = PeekIdFile(*import.FileSystem, import.Files.IdFile);
    check.LargestKnownId = std::max<int64_t>(check.IdFileAtCheck.value_or(0), links.LargestId().value_or(0));
    int64_t start = import.StartNumber ? *import.StartNumber : check.LargestKnownId + 1;
    WarnOfColumns(records, check);
    check.LineEnd = SettleLineEnd(import, linksDb, check);
    CheckList(import, links, records, ReadCategories(import), start, check);
    CheckIds(import, links, start, check);
    CheckRoom(import, check);
    return check;
}

void RefuseValuesTheSiteRejects(const TSettledImport& import)
{
    RefuseUnusableSiteFiles(*import.FileSystem, import.Files);
    if (import.StartNumber && *import.StartNumber < 0)
        throw ESiteError(Substitute(_("--start %1: a directory's ids are positive: give 0 or more, or next"),
            { std::to_string(*import.StartNumber) }));
    if (!IsDirectoryDate(import.Values.EntryDate))
        // TRANSLATORS: "d-Mon-yyyy" is the form the directory reads, written as it is.
        throw ESiteError(Substitute(_("date \"%1\" is not one the directory reads: give d-Mon-yyyy, a real date such "
                                      "as 22-Dec-2026"),
            { import.Values.EntryDate }));
    if (import.FileSystem->LookAtPath(import.Files.Categories).Kind == TPathKind::Missing)
        throw ESiteFileError(import.Files.Categories + ": " + _("no such file"));
    TCategories categories = ReadCategories(import);
    if (categories.Names().empty())
        throw ESiteFileError(import.Files.Categories + ": " + _("holds no category"));
    if (import.Values.Category.empty())
        // TRANSLATORS: %1 the names of the directory's categories.
        throw ESiteError(Substitute(_("no --category given; the directory has %1"), { Joined(categories.Names()) }));
    if (!categories.Contains(import.Values.Category))
        // TRANSLATORS: %1 the category, %2 categories.db, %3 the names of categories.db nearest to it.
        throw ESiteError(Substitute(_("category \"%1\" is not in %2; the nearest: %3"),
            { import.Values.Category, import.Files.Categories,
                Joined(categories.Closest(import.Values.Category, 5)) }));
    // links.def must be readable, its columns mapped, its patterns whole.
    TSiteRecordCheck columns(*import.FileSystem, import.Files, import.ColumnMappings, import.ColumnTexts, import.Encoding);
}

TSiteCheck CheckSiteImport(const TSettledImport& import)
{
    return CheckSiteImport(
        import, TSiteRecordCheck(*import.FileSystem, import.Files, import.ColumnMappings, import.ColumnTexts, import.Encoding));
}
