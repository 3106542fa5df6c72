#include "directory/SiteImport.h"

#include "conversion/LinksDbSink.h"
#include "conversion/DataLines.h"
#include "conversion/LinkListCheck.h"
#include "conversion/LinkWarnings.h"
#include "conversion/RecordLineFormat.h"
#include "conversion/RecordNumbers.h"
#include "directory/Categories.h"
#include "directory/DirectoryDate.h"
#include "directory/DirectoryLineEnd.h"
#include "directory/ColumnRules.h"
#include "directory/DirectoryLinks.h"
#include "directory/IdFile.h"
#include "directory/PageBuild.h"
#include "directory/SiteError.h"
#include "directory/SiteRecordCheck.h"
#include "directory/WrittenRecords.h"
#include "platform/Translation.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

namespace {

constexpr int64_t LargestId = std::numeric_limits<int32_t>::max();
// The length of the ID column of the directory's links.def as it comes.
constexpr int64_t LargestIdOfEightDigits = 99999999;
// How long the directory's scripts are given after the writing before the
// import looks at what they left: the add form that waited for the id
// file's lock writes its number at once, the admin that read links.db
// before the import writes it back within moments.
constexpr auto ScriptsTurn = std::chrono::milliseconds(200);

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

TDirectoryLinks ReadDirectoryLinks(TFileSystem& fileSystem, const TSiteFiles& files, TRecordColumns columns)
{
    TDirectoryLinks links(columns);
    ReadSiteFile(fileSystem, files.LinksDb, [&](TByteSource& source) { links.Read(source, "links.db"); });
    ReadSiteFile(fileSystem, files.Validate, [&](TByteSource& source) { links.Read(source, "validate.db"); });
    return links;
}

// The run's values as the directory's writer keeps them: trimmed.
TRunSettings TrimmedValues(const TRunSettings& values)
{
    TRunSettings trimmed = values;
    for (std::string TRunSettings::*value :
        { &TRunSettings::EntryDate, &TRunSettings::Category, &TRunSettings::ContactName, &TRunSettings::ContactEmail })
        trimmed.*value = TrimmedAsTheDirectory(values.*value);
    return trimmed;
}

// How the list's values are converted into links.db's encoding.
struct TListText {
    TEncoding From = TEncoding::Utf8;
    // A web page's text: a character links.db's encoding cannot hold is
    // written as its reference.
    bool Web = false;
    // Read again after the check found every value valid: a value already
    // in links.db's encoding is taken as it is.
    bool Checked = false;
    // An address may end in the quote of its href="...", which the
    // directory does not hold (the two-line list's).
    bool ClosingQuotes = false;
    // The list's charset where it is neither of the directory's: its values
    // go through UTF-8.
    std::optional<std::string> OtherCharset;
};

// The user's word on the list's encoding first, then what its source says.
TListText ListTextOf(const TSiteImport& import, const TSiteCheck& check)
{
    TListText text;
    text.Web = check.SourceEncoding || check.SourceCharset;
    text.ClosingQuotes = check.ClosingQuotes;
    if (import.InputEncoding || import.InputCharset) {
        text.From = import.InputEncoding.value_or(TEncoding::Utf8);
        text.OtherCharset = import.InputCharset;
    } else {
        text.From = check.SourceEncoding.value_or(*import.DbEncoding);
        text.OtherCharset = check.SourceCharset;
    }
    return text;
}

TListText CheckedTextOf(const TSiteImport& import, const TSiteCheck& check)
{
    TListText text = ListTextOf(import, check);
    text.Checked = true;
    return text;
}

// A value as the directory is to hold it: where the list's bytes already
// are that (ASCII, most values), a view of them; else converted, into room
// kept from link to link.
struct TSiteValue {
    std::string_view Text;
    std::string Converted;

    // Throws ETextNotConverted naming the value: `failed` is N_("the
    // address: %1") of the value, %1 the conversion's reason.
    void Take(const TSiteImport& import, const TListText& list, std::string_view given, const char* failed)
    {
        if ((list.Checked && !list.OtherCharset && list.From == *import.DbEncoding) || IsAscii(given)) {
            Text = given;
            return;
        }
        try {
            std::string utf8;
            if (list.OtherCharset)
                utf8 = ConvertToUtf8(given, *list.OtherCharset);
            std::string_view from = list.OtherCharset ? std::string_view(utf8) : given;
            TEncoding encoding = list.OtherCharset ? TEncoding::Utf8 : list.From;
            Converted = list.Web ? ConvertWebText(from, encoding, *import.DbEncoding)
                                 : ConvertText(from, encoding, *import.DbEncoding);
        } catch (const ETextNotConverted& failure) {
            throw ETextNotConverted(Substitute(_(failed), { failure.what() }));
        }
        Text = Converted;
    }
    void Set(std::string text)
    {
        Converted = std::move(text);
        Text = Converted;
    }
};

// A link as the directory is to hold it; valid while the link it was taken
// from is.
struct TSiteLink {
    TSiteValue Url, Title, Description;
    // Its own, trimmed; empty: the run's.
    std::string Category;
    TSiteValue Folder; // where Category came from
    std::string Date;
    // The quote that closed an href="..." was taken off the address.
    bool QuoteLeftOut = false;

    // The record as the writer and the directory's rules take it: its
    // values, and its own category and date where it has them.
    TLinkText Text() const
    {
        TLinkText text(Url.Text, Title.Text, Description.Text);
        text.Category = Category;
        text.Date = Date;
        return text;
    }
};

// The link as the directory is to hold it, into `site`, whose strings keep
// their room from link to link. Throws ETextNotConverted naming the value.
void TakeSiteLink(const TSiteImport& import, const TListText& text, const TLinkPlacement& placement,
    const TLinkText& link, TSiteLink& site)
{
    // TRANSLATORS: %1 why the value is not converted into links.db's encoding.
    site.Url.Take(import, text, link.Url, N_("the address: %1"));
    site.Title.Take(import, text, link.Title, N_("the title: %1"));
    site.Description.Take(import, text, link.Description, N_("the description: %1"));
    site.QuoteLeftOut = text.ClosingQuotes && (site.Url.Text.ends_with('"') || site.Url.Text.ends_with('\''));
    if (site.QuoteLeftOut)
        site.Url.Text.remove_suffix(1);
    site.Category.clear();
    site.Date.clear();
    if (placement.PlacesLinks()) {
        site.Folder.Take(import, text, link.Folder, N_("the folder: %1"));
        site.Category = TrimmedAsTheDirectory(placement.CategoryOf(site.Folder.Text, link.OutermostFolderIsRoot));
        site.Date = placement.DateOf(link.AddedAt);
    }
}

// The title and description cut to their columns' lengths where the import
// shortens them; true when one was.
// `kept`, the start of `text`, without a character reference of `text`
// that it would end inside ("&amp;" cut to "&a"), which the directory's
// page would show as it is.
std::string_view WithoutACutReference(std::string_view kept, std::string_view text)
{
    size_t ampersand = kept.rfind('&');
    if (ampersand == std::string_view::npos || kept.find(';', ampersand) != std::string_view::npos)
        return kept;
    size_t end = ampersand + 1;
    auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '#'; };
    while (end < text.size() && isNamePart(text[end]))
        ++end;
    return end > ampersand + 1 && end < text.size() && text[end] == ';' ? kept.substr(0, ampersand) : kept;
}

bool FitToColumns(const TSiteImport& import, const TSiteRecordCheck& records, TSiteLink& link)
{
    if (!import.Shorten)
        return false;
    constexpr std::string_view Mark = "...";
    bool shortened = false;
    for (auto [value, text] : { std::pair { TRecordValue::Title, &link.Title },
             std::pair { TRecordValue::Description, &link.Description } }) {
        std::optional<size_t> room = records.MaxLengthOf(value);
        std::string_view trimmed = TrimmedAsTheDirectory(text->Text);
        if (!room || trimmed.size() <= *room || *room <= Mark.size())
            continue;
        std::string_view kept = CutAtCharacter(trimmed, *room - Mark.size(), *import.DbEncoding);
        text->Set(std::string(WithoutACutReference(kept, trimmed)) + std::string(Mark));
        shortened = true;
    }
    return shortened;
}

TLinkPlacement PlacementOf(const TSiteImport& import)
{
    return TLinkPlacement(import.Placement, *import.DbEncoding);
}

// Enough of a link's bytes as the list gives them to see that the list read
// again is the one checked: the writing takes values the check found valid
// as they are.
uint32_t KeyCheckOf(const TLinkText& given)
{
    return static_cast<uint32_t>(LinkFingerprint({ given.Url, given.Title, given.Description, given.Folder }));
}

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
    TListCheck(const TSiteImport& import, const TLinkSource& source, const TDirectoryLinks& links,
        const TSiteRecordCheck& records, const TCategories& categories, int64_t start, TSiteCheck& check)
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
    {
    }

    void Take(const TLinkText& given, int64_t line)
    {
        if (Import_.StopRequested())
            throw ESiteError(_("stopped by a signal before anything was written"));
        if (!std::exchange(TextSettled_, true))
            SettleText(line);
        TSiteLink& site = Site_;
        try {
            TakeSiteLink(Import_, Text_, Placement_, given, site);
        } catch (const ETextNotConverted& failure) {
            if (!std::exchange(EncodingRefused_, true))
                // TRANSLATORS: %1 which value is not converted and why, %2 links.db's encoding.
                Check_.Problems.Add(line, Substitute(_("%1 (links.db is %2; --input-encoding names the list's)"),
                    { failure.what(), NameOf(*Import_.DbEncoding) }));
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
        TKeyHash key = AddressKey(TrimmedAsTheDirectory(record.Url));
        std::optional<std::string> duplicate = DuplicateOf(key, line, record.Url);
        Check_.Links.push_back({ KeyCheckOf(given), duplicate.has_value() });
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

    // Once the last link is taken: the categories links take that have no
    // page, and the dates added that the links could not keep.
    void Finish()
    {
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

    const TSiteImport& Import_;
    const TLinkSource& Source_;
    const TDirectoryLinks& Links_;
    const TSiteRecordCheck& Records_;
    const TCategories& Categories_;
    TLinkPlacement Placement_;
    TRecordLineFormat Format_;
    std::string Line_; // room for a record's line, kept from link to link
    int64_t Start_;
    TSiteCheck& Check_;
    TListKeys Seen_;
    bool TextSettled_ = false;
    TListText Text_;
    TSiteLink Site_; // the link being taken, its room kept
    bool GivesDates_ = false;
    int64_t DatesOfTheRun_ = 0;
    int64_t Shortened_ = 0;
    std::map<std::string, TMissingCategory> Missing_;
    bool EncodingRefused_ = false;
    bool QuoteTold_ = false;
};

void CheckList(const TSiteImport& import, const TDirectoryLinks& links, const TSiteRecordCheck& records,
    const TCategories& categories, int64_t start, TSiteCheck& check)
{
    std::unique_ptr<TLinkSource> source = import.MakeLinkSource();
    TLinkSource& reader = *source;
    reader.Open(import.OpenInput);
    TListCheck list(import, reader, links, records, categories, start, check);
    try {
        CheckLinkList(
            reader, [&](const ELinkConversionError& problem) { check.Problems.Add(problem.Line(), problem.what()); },
            [&](const TLinkText& link, int64_t line) { list.Take(link, line); });
    } catch (const ELinkConversionError& problem) {
        check.Problems.Add(problem.Line(), problem.what());
    }
    list.Finish();
    check.LeftOut = reader.LeftOut();
    for (const TInputWarning& warning : reader.Warnings())
        check.Warnings.Add(warning.Line, Substitute(_("warning: %1"), { warning.Describe() }));
}

void CheckIds(const TSiteImport& import, const TDirectoryLinks& links, int64_t start, TSiteCheck& check)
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
void CheckRoom(const TSiteImport& import, TSiteCheck& check)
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
TLineEnd SettleLineEnd(const TSiteImport& import, TSiteCheck& check)
{
    if (import.LineEnd == TLineEnd::Lf)
        return TLineEnd::Lf;
    std::optional<TLineEnd> last;
    ReadSiteFile(*import.FileSystem, import.Files.LinksDb, [&](TByteSource& source) { last = LastLineEndOf(source); });
    if (import.LineEnd == TLineEnd::CrLf && last == TLineEnd::Lf)
        check.Warnings.Add(0, _("warning: links.db's lines end in LF: with --line-end crlf the directory keeps a CR "
                                "at the end of each new record's last field"));
    return import.LineEnd.value_or(last.value_or(HostLineEnd()));
}

// The number before the first id, under the id file's lock: after the
// largest of the id file, the check's look at the directory and the pending
// links as they were just before the lock, one id left free. (The add form
// raises the id file before it adds its link to validate.db.)
int32_t StartUnderLock(const TSiteImport& import, const TSiteCheck& check, const TIdFile& idFile,
    int32_t largestPending)
{
    if (import.StartNumber)
        return *import.StartNumber;
    int64_t largest = std::max({ check.LargestKnownId, idFile.Read().value_or(0), int64_t(largestPending) }) + 1;
    if (largest + check.LinksToWrite > LargestId)
        throw ESiteError(
            Substitute(_("the ids after %1 would pass the largest, 2147483647"), { std::to_string(largest) }));
    return static_cast<int32_t>(largest);
}

// Opens links.db for the whole import: its lock held from the check to the
// last record.
std::unique_ptr<TByteSink> LockLinksDb(TFileSystem& fileSystem, const std::string& path)
{
    try {
        return LinksDbOpener([&](TMissingFile missing, TTurns turns) {
            return fileSystem.OpenToAppend(path, missing, turns);
        })(TMissingFile::Create, TTurns::WholeUse);
    } catch (const ELinkConversionError& failure) {
        throw ESiteFileError(path + ": " + failure.what());
    }
}

// links.db locked when no page build is under way: a build's rename
// would take the file this descriptor writes to.
std::unique_ptr<TByteSink> LockLinksDbBetweenBuilds(const TSiteImport& import)
{
    for (;;) {
        WaitForPageBuild(*import.FileSystem, import.Files.LinksDb, import.PageBuildWait, import.Notice, import.StopRequested);
        std::unique_ptr<TByteSink> linksDb = LockLinksDb(*import.FileSystem, import.Files.LinksDb);
        if (!PageBuildUnderWay(*import.FileSystem, import.Files.LinksDb)
            && linksDb->Identity() == import.FileSystem->LookAtPath(import.Files.LinksDb).Identity)
            return linksDb;
        linksDb->Close();
    }
}

// ForEachRecord over the directory's file at `path`; nothing for a missing one.
void ForEachRecordIn(TFileSystem& fileSystem, const std::string& path, TRecordColumns columns,
    const std::function<bool(int32_t id, std::string_view line)>& take)
{
    ReadSiteFile(fileSystem, path, [&](TByteSource& source) { ForEachRecord(source, columns, take); });
}

// The import's ids taken before its first record is written: the id file
// goes past them under its lock, held for that moment only (the add form
// empties the file before it waits for the lock, so a long hold would leave
// it empty for the next visitor to read). A run that then ends part-way, by
// a failure, a signal or SIGKILL, leaves a gap of ids, never an id that the
// directory gives again. Returns the number before the first.
int32_t TakeIds(const TSiteImport& import, const TSiteCheck& check, TRecordColumns columns, TSiteResult& result)
{
    int32_t largestPending = 0;
    ForEachRecordIn(*import.FileSystem, import.Files.Validate, columns, [&](int32_t id, std::string_view) {
        largestPending = std::max(largestPending, id);
        return true;
    });
    TIdFile idFile = TIdFile::Lock(*import.FileSystem, import.Files.IdFile, import.Files.LinksDb);
    int32_t before = StartUnderLock(import, check, idFile, largestPending);
    result.IdFileValue = idFile.Raise(int64_t(before) + check.LinksToWrite);
    return before;
}

// Ids seen in the directory's files, to find those held twice: four bytes
// a record, sorted once.
class THeldIds {
public:
    void Add(int32_t id)
    {
        // What the directory reads as no number is no id it gave.
        if (id > 0)
            Ids_.push_back(id);
        Largest_ = std::max(Largest_, id);
    }
    int32_t Largest() const { return Largest_; }

    // The ids held more than once, the first `shown`, and how many.
    std::pair<std::vector<int32_t>, int64_t> HeldTwice(size_t shown)
    {
        std::sort(Ids_.begin(), Ids_.end());
        std::vector<int32_t> twice;
        int64_t count = 0;
        for (size_t at = 1; at < Ids_.size(); ++at) {
            if (Ids_[at] != Ids_[at - 1] || (at >= 2 && Ids_[at] == Ids_[at - 2]))
                continue;
            if (twice.size() < shown)
                twice.push_back(Ids_[at]);
            ++count;
        }
        return { twice, count };
    }

private:
    std::vector<int32_t> Ids_;
    int32_t Largest_ = 0;
};

// What links.db holds of the import's records: a record is kept only when
// its whole line is there as it was written, once.
struct TRecordsFound {
    int64_t Kept = 0;
    // By the record's place in the import: its line is there as written, or
    // a line with its id is.
    std::vector<bool> AsWritten;
    std::vector<bool> IdThere;
    std::vector<int32_t> NotAsWritten; // there, but cut or changed: the first hundred
    int32_t LargestKept = 0;

    int64_t Missing() const { return std::count(IdThere.begin(), IdThere.end(), false); }
};

TRecordsFound FindRecords(TByteSource& linksDb, TRecordColumns columns, int32_t first,
    const std::vector<uint64_t>& written, THeldIds& ids)
{
    TRecordsFound found;
    found.AsWritten.assign(written.size(), false);
    found.IdThere.assign(written.size(), false);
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

// The records with the ids held twice, a few of each, from both files.
void NameHolders(const TSiteImport& import, TRecordColumns columns, TSiteResult& result)
{
    constexpr size_t HoldersShown = 4;
    for (const std::string* file : { &import.Files.LinksDb, &import.Files.Validate }) {
        ForEachRecordIn(*import.FileSystem, *file, columns, [&](int32_t id, std::string_view line) {
            auto held = std::lower_bound(result.Collisions.begin(), result.Collisions.end(), id,
                [](const TIdCollision& collision, int32_t value) { return collision.Id < value; });
            if (held != result.Collisions.end() && held->Id == id && held->Holders.size() < HoldersShown)
                held->Holders.push_back({ *file, DecodedAsTheDirectory(FieldAt(line, columns.Url)) });
            return true;
        });
    }
}

// Once the add form has had its turn: its number, read before the import,
// may have lowered the id file, or, written over the start of the
// import's longer one, left a number that nobody gave. Either is mended;
// the number is never taken below an id in use. Under links.db's lock, so
// that no other import takes ids meanwhile.
void LookAgainAtTheIdFile(const TSiteImport& import, int64_t inUse, TSiteResult& result)
{
    TIdFile idFile = TIdFile::Lock(*import.FileSystem, import.Files.IdFile, import.Files.LinksDb);
    std::optional<int64_t> held = idFile.Read();
    // A form that read the largest number writes one more.
    if (held && *held > inUse + 1) {
        idFile.PutBack(inUse);
        result.IdFileNobodysNumber = held;
        result.IdFileValue = inUse;
        return;
    }
    result.IdFileValue = idFile.Raise(inUse);
}

// The writing pass of an import: the ids after the directory's largest,
// taken in the id file first; each link in the directory's values and
// trimmed as its writer trims them, written only when the check took it;
// and, after the last record, a look at what links.db holds of them.
class TSitePlan final : public TRunPlan {
public:
    TSitePlan(const TSiteImport& import, const TSiteCheck& check, const TSiteRecordCheck& records,
        const TWrittenRecords& written, TSiteResult& result)
        : Import_(import)
        , Check_(check)
        , Records_(records)
        , Layout_(records.RecordLayout())
        , Written_(written)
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

    int32_t NumberBeforeFirst(TLinksDbWriter&) override
    {
        return TakeIds(Import_, Check_, Layout_.Keys(), Result_);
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
    // links.db under the lock, once the directory's scripts have had their
    // turn and any page build has ended; empty, the run said to have an
    // unknown outcome, when a build does not end within the wait.
    std::unique_ptr<TByteSink> LockAfterTheScriptsTurn()
    {
        Import_.FileSystem->Sleep(ScriptsTurn);
        TSiteImport unstoppable = Import_;
        unstoppable.StopRequested = [] { return false; };
        try {
            return LockLinksDbBetweenBuilds(unstoppable);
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

    // links.db locked after the scripts' turn and read whole, into `found`
    // and `ids`; empty when the run's outcome is not known. The admin empties
    // links.db before it waits for the lock: a read cut short that way is
    // tried again once it has written.
    std::unique_ptr<TByteSink> LockAndFind(TRecordsFound& found, THeldIds& ids)
    {
        constexpr int Tries = 5;
        for (int tried = 1;; ++tried) {
            std::unique_ptr<TByteSink> linksDb = LockAfterTheScriptsTurn();
            if (!linksDb)
                return nullptr;
            try {
                ids = THeldIds();
                std::unique_ptr<TByteSource> records = linksDb->ReadFromStart();
                found = FindRecords(*records, Layout_.Keys(), Result_.Run.FirstNumber, Written_.Lines, ids);
                return linksDb;
            } catch (const ELinkConversionError& failure) {
                if (tried == Tries || failure.Kind() != TFailureKind::DbReadFailed)
                    throw ESiteFileError(Import_.Files.LinksDb + ": " + failure.what());
            }
        }
    }

    // Writes again, under the lock of `linksDb`, the records whose ids a
    // rewrite took out of links.db, numbered as the writing numbered them:
    // the list read once more. One whose id is there, cut or changed, is
    // not: its id would then be held twice.
    void PutBack(const TRecordsFound& found, std::unique_ptr<TByteSink> linksDb)
    {
        TSitePlan again(Import_, Check_, Records_, Written_, Result_);
        TWrittenRecords written;
        TLinksDbWriter writer(
            TRecordLineFormat(Layout_, TrimmedValues(Import_.Values), LinkValues()), Check_.LineEnd);
        writer.Open(std::make_unique<TRecordingSink>(std::move(linksDb), written));
        std::unique_ptr<TLinkSource> source = Import_.MakeLinkSource();
        source->Open(Import_.OpenInput);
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
    // the id file looked at again, and every id held twice named.
    void LookAfterTheWriting()
    {
        THeldIds ids;
        TRecordsFound found;
        std::unique_ptr<TByteSink> linksDb = LockAndFind(found, ids);
        if (!linksDb)
            return;
        // As links.db stands, should the writing again fail.
        SettleRun(found, static_cast<int64_t>(Written_.Lines.size()), Result_);
        if (found.Missing() > 0) {
            try {
                PutBack(found, std::move(linksDb));
            } catch (const ELinkConversionError& failure) {
                throw ESiteFileError(Import_.Files.LinksDb + ": " + failure.what());
            }
            if (!(linksDb = LockAndFind(found, ids)))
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

    const TSiteImport& Import_;
    const TSiteCheck& Check_;
    const TSiteRecordCheck& Records_;
    const TRecordLayout& Layout_;
    const TWrittenRecords& Written_;
    TSiteResult& Result_;
    TListText Text_;
    TLinkPlacement Placement_;
    size_t Next_ = 0;
    TSiteLink Current_;
};

TCategories ReadCategories(const TSiteImport& import)
{
    TCategories categories;
    ReadSiteFile(*import.FileSystem, import.Files.Categories, [&](TByteSource& source) { categories = TCategories::Read(source); });
    return categories;
}

TSiteCheck CheckSiteImport(const TSiteImport& import, const TSiteRecordCheck& records)
{
    TSiteCheck check;
    TDirectoryLinks links = ReadDirectoryLinks(*import.FileSystem, import.Files, records.RecordLayout().Keys());
    check.LargestKnownId = std::max<int64_t>(
        PeekIdFile(*import.FileSystem, import.Files.IdFile).value_or(0), links.LargestId().value_or(0));
    int64_t start = import.StartNumber ? *import.StartNumber : check.LargestKnownId + 1;
    WarnOfColumns(records, check);
    check.LineEnd = SettleLineEnd(import, check);
    CheckList(import, links, records, ReadCategories(import), start, check);
    CheckIds(import, links, start, check);
    CheckRoom(import, check);
    return check;
}

}

// What links.db's bytes show of its encoding; empty for ASCII only. Bytes
// valid both as UTF-8 and as code page 949 are not guessed at: a wrong
// guess would append records that are valid in neither.
std::optional<TEncoding> DbEncodingShown(TByteSource& source, const std::string& path)
{
    switch (DetectEncodings(source)) {
    case TDetectedEncoding::Ascii:
        return std::nullopt;
    case TDetectedEncoding::Utf8:
        return TEncoding::Utf8;
    case TDetectedEncoding::Either:
        throw ESiteError(path + ": "
            + _("its bytes are valid both as UTF-8 and as code page 949: name its encoding with --encoding utf-8 or "
                "--encoding cp949"));
    default:
        return TEncoding::Cp949;
    }
}

void TSiteFindings::Add(int64_t line, std::string text)
{
    if (First.size() < Shown)
        First.push_back({ line, std::move(text) });
    ++Count;
}

void RefuseValuesTheSiteRejects(const TSiteImport& import)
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
    TSiteRecordCheck columns(*import.FileSystem, import.Files, import.ColumnMappings, import.ColumnTexts, *import.DbEncoding);
}

TSiteCheck CheckSiteImport(const TSiteImport& import)
{
    return CheckSiteImport(import, TSiteRecordCheck(*import.FileSystem, import.Files, import.ColumnMappings, import.ColumnTexts, *import.DbEncoding));
}

TSiteResult ImportIntoSite(
    const TSiteImport& given, TRunEvents& events, const std::function<void(const TSiteCheck& check)>& checked)
{
    // A build is waited for before the check, the writing and the look
    // after it: the user is told once.
    TSiteImport import = given;
    import.Notice = [told = std::make_shared<bool>(false), notice = given.Notice](const std::string& text) {
        if (!std::exchange(*told, true))
            notice(text);
    };
    TSiteResult result;
    TSiteRecordCheck records(*import.FileSystem, import.Files, import.ColumnMappings, import.ColumnTexts, *import.DbEncoding);
    std::unique_ptr<TByteSink> linksDb = LockLinksDbBetweenBuilds(import);
    import.HoldStops();
    result.Check = CheckSiteImport(import, records);
    checked(result.Check);
    if (!result.Check.Problems.Empty() || result.Check.LinksToWrite == 0) {
        linksDb->Close();
        return result;
    }
    result.Written = true;
    // A build that began during the check leaves the same records in a new
    // file: the import writes to that one.
    if (PageBuildUnderWay(*import.FileSystem, import.Files.LinksDb)
        || linksDb->Identity() != import.FileSystem->LookAtPath(import.Files.LinksDb).Identity) {
        linksDb->Close();
        linksDb = LockLinksDbBetweenBuilds(import);
    }

    TWrittenRecords written;
    TSitePlan plan(import, result.Check, records, written, result);
    TRunFiles files;
    files.OpenInput = [&](const TRunSettings&) { return import.OpenInput(); };
    files.MakeLinkSource = import.MakeLinkSource;
    // The file locked for the check: the run writes in the same hold.
    files.OpenLinksDb = [&](TMissingFile, TTurns) {
        return std::unique_ptr<TByteSink>(std::make_unique<TRecordingSink>(std::move(linksDb), written));
    };
    files.LineEnd = result.Check.LineEnd;
    RunConversion(TrimmedValues(import.Values), plan, events, files);
    return result;
}

void SettleEncoding(TSiteImport& import)
{
    if (!import.DbEncoding)
        ReadSiteFile(*import.FileSystem, import.Files.LinksDb, [&](TByteSource& source) { import.DbEncoding = DbEncodingShown(source, import.Files.LinksDb); });
    if (!import.DbEncoding && !import.InputEncoding && !import.InputCharset) {
        std::unique_ptr<TByteSource> list = import.OpenInput();
        import.DbEncoding = DetectEncoding(*list);
    }
    import.DbEncoding = import.DbEncoding.value_or(import.InputEncoding.value_or(import.ValuesEncoding.value_or(TEncoding::Utf8)));
    TEncoding from = import.ValuesEncoding.value_or(*import.DbEncoding);
    const std::pair<std::string TRunSettings::*, const char*> values[] = { { &TRunSettings::EntryDate, "--date" },
        { &TRunSettings::Category, "--category" }, { &TRunSettings::ContactName, "--name" },
        { &TRunSettings::ContactEmail, "--email" } };
    auto converted = [&](const std::string& text, const std::string& option) {
        try {
            return ConvertText(text, from, *import.DbEncoding);
        } catch (const ETextNotConverted& failure) {
            const char* pattern = import.ValuesEncoding
                // TRANSLATORS: %1 the option, %2 its value, %3 why the value is not converted, %4 links.db's
                // encoding, %5 the locale's encoding, as UTF-8 or ANSI_X3.4-1968.
                ? _("%1 \"%2\": %3 (links.db is %4; read in the locale's %5)")
                // TRANSLATORS: %1 the option, %2 its value, %3 why the value is not converted, %4 links.db's
                // encoding, %5 the locale's encoding, which is neither utf-8 nor cp949.
                : _("%1 \"%2\": %3 (links.db is %4; the locale's %5 is neither, so it was taken as links.db's)");
            throw ESiteError(Substitute(
                pattern, { option, text, failure.what(), NameOf(*import.DbEncoding), import.ValuesLocale }));
        }
    };
    for (const auto& [value, option] : values)
        import.Values.*value = converted(import.Values.*value, option);
    for (TColumnText& text : import.ColumnTexts)
        text.Text = converted(text.Text, "--value '" + text.Column + "=...'");
    for (TFolderMapping& mapping : import.Placement.FolderMappings) {
        mapping.Folder = converted(mapping.Folder, "--map-folder");
        mapping.Category = converted(mapping.Category, "--map-folder");
    }
    for (std::string& name : import.Placement.RootFolders)
        name = converted(name, "--root-folder");
}
