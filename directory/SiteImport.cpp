#include "directory/SiteImport.h"

#include "conversion/AppendFile.h"
#include "conversion/InputFile.h"
#include "conversion/LinkListCheck.h"
#include "conversion/LinkListReader.h"
#include "conversion/RecordNumbers.h"
#include "directory/Categories.h"
#include "directory/DirectoryDate.h"
#include "directory/DirectoryLineEnd.h"
#include "directory/DirectoryLinks.h"
#include "directory/IdFile.h"
#include "directory/LinkWarnings.h"
#include "directory/SiteError.h"
#include "directory/SiteRecordCheck.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace {

constexpr int64_t LargestId = std::numeric_limits<int32_t>::max();
// The length of the ID column of the directory's links.def as it comes.
constexpr int64_t LargestIdOfEightDigits = 99999999;

TDirectoryLinks ReadDirectoryLinks(const TSiteFiles& files)
{
    TDirectoryLinks links;
    ReadSiteFile(files.LinksDb, [&](TByteSource& source) { links.Read(source, "links.db"); });
    ReadSiteFile(files.Validate, [&](TByteSource& source) { links.Read(source, "validate.db"); });
    return links;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text;
}

// The link's values in links.db's encoding; throws ETextNotConverted naming
// the value.
TLinkRecord InDbEncoding(const TSiteImport& import, const TLinkText& link)
{
    TEncoding from = import.InputEncoding.value_or(*import.DbEncoding);
    TLinkRecord converted;
    const std::tuple<std::string TLinkRecord::*, std::string_view TLinkText::*, const char*> values[]
        = { { &TLinkRecord::Url, &TLinkText::Url, "address" }, { &TLinkRecord::Title, &TLinkText::Title, "title" },
              { &TLinkRecord::Description, &TLinkText::Description, "description" } };
    for (const auto& [value, text, name] : values) {
        try {
            converted.*value = ConvertText(link.*text, from, *import.DbEncoding);
        } catch (const ETextNotConverted& failure) {
            throw ETextNotConverted(std::string("the ") + name + ": " + failure.what());
        }
    }
    return converted;
}

// The links of the list, checked against the directory, its rules and each
// other; ids are given as they would be from `start` on.
class TListCheck {
public:
    TListCheck(const TSiteImport& import, const TDirectoryLinks& links, const TSiteRecordCheck& records, int64_t start,
        TSiteCheck& check)
        : Import_(import)
        , Links_(links)
        , Records_(records)
        , Start_(start)
        , Check_(check)
    {
    }

    void Take(const TLinkText& given, int64_t line)
    {
        TLinkRecord record;
        try {
            record = InDbEncoding(Import_, given);
        } catch (const ETextNotConverted& failure) {
            if (!std::exchange(EncodingRefused_, true))
                Check_.Problems.push_back({ line, std::string(failure.what()) + " (links.db is "
                        + std::string(NameOf(*Import_.DbEncoding)) + "; --input-encoding names the list's)" });
            record = given.ToRecord();
        }
        for (std::string& warning : WarningsOfLink(record))
            Check_.Warnings.push_back({ line, std::move(warning) });
        std::string key(DuplicateKey(record.Url));
        std::optional<std::string> duplicate = DuplicateOf(key, line);
        Check_.LinkKeys.push_back(key);
        Check_.LeftOut.push_back(duplicate.has_value());
        if (!duplicate) {
            ++Check_.LinksToWrite;
            int32_t id = static_cast<int32_t>(std::min(Start_ + Check_.LinksToWrite, LargestId));
            for (std::string& refusal : Records_.Refusals(id, record, Import_.Values))
                Check_.Problems.push_back({ line, std::move(refusal) });
            return;
        }
        std::string text = "\"" + record.Url + "\" is a duplicate of " + *duplicate;
        if (Import_.Duplicates == TDuplicates::Skip)
            Check_.Skipped.push_back({ line, "skipped: " + text });
        else
            Check_.Problems.push_back({ line, text });
    }

private:
    std::optional<std::string> DuplicateOf(const std::string& key, int64_t line)
    {
        if (const TKnownLink* known = Links_.FindUrl(key))
            return "id " + std::to_string(known->Id) + " in " + known->File;
        auto [earlier, first] = Seen_.emplace(key, line);
        if (!first)
            return "line " + std::to_string(earlier->second);
        return std::nullopt;
    }

    const TSiteImport& Import_;
    const TDirectoryLinks& Links_;
    const TSiteRecordCheck& Records_;
    int64_t Start_;
    TSiteCheck& Check_;
    std::unordered_map<std::string, int64_t> Seen_;
    bool EncodingRefused_ = false;
};

void CheckList(const TSiteImport& import, const TDirectoryLinks& links, int64_t start, TSiteCheck& check)
{
    TLinkListReader reader;
    reader.Open(import.OpenInput);
    TSiteRecordCheck records(import.Files, import.ColumnMappings);
    TListCheck list(import, links, records, start, check);
    try {
        CheckLinkList(
            reader, [&](const ELinkConversionError& problem) { check.Problems.push_back({ problem.Line(), problem.what() }); },
            [&](const TLinkText& link, int64_t line) { list.Take(link, line); });
    } catch (const ELinkConversionError& problem) {
        check.Problems.push_back({ problem.Line(), problem.what() });
    }
    for (const TInputWarning& warning : reader.Warnings())
        check.Warnings.push_back({ warning.Line, "warning: " + warning.Describe() });
}

int64_t LargestKnownId(const TSiteFiles& files, const TDirectoryLinks& links)
{
    std::optional<int64_t> idFile = PeekIdFile(files.IdFile);
    return std::max<int64_t>(idFile.value_or(0), links.LargestId().value_or(0));
}

int64_t StartOf(const TSiteImport& import, const TDirectoryLinks& links)
{
    return import.StartNumber ? *import.StartNumber : LargestKnownId(import.Files, links);
}

void CheckIds(const TSiteImport& import, const TDirectoryLinks& links, int64_t start, TSiteCheck& check)
{
    int64_t last = start + check.LinksToWrite;
    check.FirstId = static_cast<int32_t>(std::min(start + 1, LargestId));
    if (last > LargestId) {
        check.Problems.push_back({ 0, "the ids " + std::to_string(start + 1) + " to " + std::to_string(last)
                + " would pass the largest, 2147483647" });
        return;
    }
    if (import.StartNumber) {
        for (int64_t id = start + 1; id <= last; ++id) {
            if (const std::string* file = links.FileHoldingId(static_cast<int32_t>(id))) {
                check.Problems.push_back({ 0, "--start " + std::to_string(start) + ": id " + std::to_string(id)
                        + " is taken in " + *file + " already" });
                break;
            }
        }
    }
    if (last > LargestIdOfEightDigits)
        check.Warnings.push_back({ 0, "warning: ids up to " + std::to_string(last)
                + " are longer than the directory's 8 digits" });
}

TLineEnd LineEndFor(const TSiteImport& import)
{
    if (import.LineEnd)
        return *import.LineEnd;
    std::optional<TLineEnd> last;
    ReadSiteFile(import.Files.LinksDb, [&](TByteSource& source) { last = LastLineEndOf(source); });
    return last.value_or(HostLineEnd());
}

}

void RefuseValuesTheSiteRejects(const TSiteImport& import)
{
    if (!IsDirectoryDate(import.Values.EntryDate))
        throw ESiteError("date \"" + import.Values.EntryDate + "\" is not one the directory reads: give "
            + std::string(DirectoryDateForm));
    TCategories categories;
    ReadSiteFile(import.Files.Categories, [&](TByteSource& source) { categories = TCategories::Read(source); });
    if (categories.Names().empty())
        throw ESiteError(import.Files.Categories + ": holds no category");
    if (import.Values.Category.empty())
        throw ESiteError("no --category given; the directory has " + Joined(categories.Names()));
    if (!categories.Contains(import.Values.Category))
        throw ESiteError("category \"" + import.Values.Category + "\" is not in " + import.Files.Categories
            + "; the nearest: " + Joined(categories.Closest(import.Values.Category, 5)));
    // links.def must be readable, its columns mapped, its patterns whole.
    TSiteRecordCheck columns(import.Files, import.ColumnMappings);
}

TSiteCheck CheckSiteImport(const TSiteImport& import)
{
    TSiteCheck check;
    TDirectoryLinks links = ReadDirectoryLinks(import.Files);
    int64_t start = StartOf(import, links);
    CheckList(import, links, start, check);
    CheckIds(import, links, start, check);
    return check;
}

TSiteResult WriteSiteImport(const TSiteImport& import, const TSiteCheck& check, TRunView& view)
{
    std::optional<TIdFile> idFile;
    TRunFiles files;
    files.OpenInput = [&](const TRunSettings&) { return import.OpenInput(); };
    files.OpenLinksDb = TAppendFile::Opener(import.Files.LinksDb);
    files.Numbering = TNumbering::AfterLargestInLinksDb;
    files.LineEnd = LineEndFor(import);
    TSiteRecordCheck records(import.Files, import.ColumnMappings);
    files.FormatRecord = [&](std::string& out, int32_t number, const TLinkText& link, const TRunSettings& settings) {
        records.Layout().AppendLine(out, number, InDbEncoding(import, link), settings);
    };
    // Under the writers' lock on links.db: what other imports wrote is in.
    files.NumberToGoOnAfter = [&](int32_t largestInLinksDb) {
        idFile = TIdFile::Lock(import.Files.IdFile);
        if (import.StartNumber)
            return *import.StartNumber;
        int64_t largest = std::max<int64_t>(largestInLinksDb, idFile->Read().value_or(0));
        ReadSiteFile(import.Files.Validate, [&](TByteSource& source) {
            largest = std::max<int64_t>(largest, LargestRecordNumber(source));
        });
        if (largest + check.LinksToWrite > LargestId)
            throw ESiteError("the ids after " + std::to_string(largest) + " would pass the largest, 2147483647");
        return static_cast<int32_t>(largest);
    };
    size_t next = 0;
    files.LeavesOut = [&](const TLinkText& link) {
        if (next >= check.LinkKeys.size() || check.LinkKeys[next] != DuplicateKey(InDbEncoding(import, link).Url))
            throw ESiteError("the list changed between its check and its writing");
        return check.LeftOut[next++];
    };
    TRunSettings settings = import.Values;
    TSiteResult result { RunConversion(settings, view, files), std::nullopt, std::nullopt };
    if (!idFile || result.Run.RecordsWritten == 0)
        return result;
    try {
        idFile->Replace(result.Run.LastNumber);
        result.IdFileValue = result.Run.LastNumber;
    } catch (const ESiteError& failure) {
        result.IdFileFailure = failure.what();
    }
    return result;
}

void SettleEncoding(TSiteImport& import)
{
    if (!import.DbEncoding)
        ReadSiteFile(import.Files.LinksDb, [&](TByteSource& source) { import.DbEncoding = DetectEncoding(source); });
    if (!import.DbEncoding && !import.InputEncoding) {
        std::unique_ptr<TByteSource> list = import.OpenInput();
        import.DbEncoding = DetectEncoding(*list);
    }
    import.DbEncoding = import.DbEncoding.value_or(import.InputEncoding.value_or(import.ValuesEncoding.value_or(TEncoding::Utf8)));
    TEncoding from = import.ValuesEncoding.value_or(*import.DbEncoding);
    const std::pair<std::string TRunSettings::*, const char*> values[] = { { &TRunSettings::EntryDate, "--date" },
        { &TRunSettings::Category, "--category" }, { &TRunSettings::ContactName, "--name" },
        { &TRunSettings::ContactEmail, "--email" } };
    for (const auto& [value, option] : values) {
        try {
            import.Values.*value = ConvertText(import.Values.*value, from, *import.DbEncoding);
        } catch (const ETextNotConverted& failure) {
            throw ESiteError(std::string(option) + " \"" + import.Values.*value + "\": " + failure.what()
                + " (links.db is " + std::string(NameOf(*import.DbEncoding)) + ")");
        }
    }
}
