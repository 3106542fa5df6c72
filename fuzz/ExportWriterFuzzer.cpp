// The export of a directory over records the input chooses, read back by the
// bookmark file reader. Whatever the records, every one with an address
// must come back once: its address, title, description and date added as
// they were, its category as its folder inside the one root folder the
// export names (empty names between slashes left out), and the links in the
// order of their categories, name by name, those of one in links.db's order.
// The values are drawn from the bytes that a directory's HTML value and the
// file carry alike: letters, digits, single spaces inside, punctuation but
// "&", "<", ">", '"', "|", "~" and "`". The same records sorted by category
// in runs of a size the input picks, down to a line each, so that they
// spill and merge, come in that order too.

#include "fuzz/FuzzCheck.h"
#include "conversion/bookmarks/BookmarkFileReader.h"
#include "directory/BookmarkFileWriter.h"
#include "directory/DirectoryDate.h"
#include "directory/DirectoryExport.h"
#include "directory/RecordsByCategory.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/MemoryStream.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TLink {
    std::string Url, Title, Description, Folder, Category;
    std::optional<int64_t> AddedAt;
    std::string Date; // as links.db holds it
    size_t Order = 0;
};

// A byte as one of a value's: what the file would change becomes a letter.
char ValueByte(unsigned char byte, bool folder)
{
    byte &= 0x7F;
    if (byte < 0x20 || std::string_view("&<>\"|~`").find(static_cast<char>(byte)) != std::string_view::npos
        || (folder && byte == ' '))
        return static_cast<char>('a' + byte % 26);
    return static_cast<char>(byte);
}

// No space at either end, none after another: the reader's text is what a
// browser shows.
std::string ValueOf(std::string_view bytes, bool folder = false)
{
    std::string value;
    for (unsigned char byte : bytes) {
        char c = ValueByte(byte, folder);
        if (c == ' ' && (value.empty() || value.back() == ' '))
            continue;
        value += c;
    }
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

std::string FolderOf(std::string_view category)
{
    std::string folder;
    size_t at = 0;
    while (at <= category.size()) {
        size_t slash = std::min(category.find('/', at), category.size());
        if (slash > at)
            folder += (folder.empty() ? "" : "/") + std::string(category.substr(at, slash - at));
        at = slash + 1;
    }
    return folder;
}

// The date of a record: one of a few the directory reads, or none.
const char* const Dates[] = { "", "1-Jan-1970", "01-Jan-2020", "31-Dec-2037", "19-Jan-2038", "6-Feb-2106",
    "29-Feb-2024", "30-Feb-2024", "15-Mar-2020" };

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Records split at LF, their fields at TAB: address, title, description,
    // category; a record's first byte picks its date.
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<TLink> links;
    std::string db;
    int id = 0;
    while (!input.empty() && links.size() < 200) {
        std::string_view line = input.substr(0, input.find('\n'));
        input.remove_prefix(std::min(input.size(), line.size() + 1));
        std::vector<std::string_view> fields;
        for (size_t start = 0; fields.size() < 4;) {
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(std::min(start, line.size()), tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos)
                start = line.size() + 1;
            else
                start = tab + 1;
        }
        TLink link;
        link.Url = "http://" + ValueOf(fields[0], true) + ".example/";
        link.Title = ValueOf(fields[1]);
        if (link.Title.empty())
            link.Title = "t";
        link.Description = ValueOf(fields[2]);
        std::string category = ValueOf(fields[3], true);
        link.Folder = FolderOf(category);
        link.Category = category;
        link.Date = line.empty() ? "" : Dates[static_cast<unsigned char>(line[0]) % std::size(Dates)];
        link.AddedAt = NoonOfDirectoryDate(link.Date);
        link.Order = links.size();
        db += std::to_string(++id) + "|" + link.Title + "|" + link.Url + "|" + link.Date + "|" + category + "||"
            + link.Description + "||Kim|kim@example.com|0|No|No|0|0|Yes||No\n";
        links.push_back(std::move(link));
    }
    if (links.empty())
        return 0;

    TMemoryFileSystem files;
    files.WriteFile("links.db", db);
    TDirectoryExport request;
    request.FileSystem = &files;
    request.LinksDb = "links.db";
    std::string exported;
    TExportResult result = ExportDirectory(request, [&](std::string_view bytes) { exported += bytes; });
    FUZZ_CHECK(result.LinksWritten == static_cast<int64_t>(links.size()));

    // The order of folders as lists of names, which orders a folder before
    // those below it and apart from a name it begins.
    auto namesOf = [](const std::string& folder) {
        std::vector<std::string> names;
        for (size_t at = 0; at < folder.size();) {
            size_t slash = std::min(folder.find('/', at), folder.size());
            names.push_back(folder.substr(at, slash - at));
            at = slash + 1;
        }
        return names;
    };
    std::stable_sort(links.begin(), links.end(),
        [&](const TLink& a, const TLink& b) { return namesOf(a.Folder) < namesOf(b.Folder); });
    TBookmarkFileReader reader;
    reader.Open(std::make_unique<TMemorySource>(exported, SIZE_MAX));
    const std::string root(TBookmarkFileWriter::RootFolder);
    TLinkText read;
    for (const TLink& link : links) {
        FUZZ_CHECK(!reader.AtEnd() && reader.ReadLink(read));
        FUZZ_CHECK(read.Url == link.Url);
        FUZZ_CHECK(read.Title == link.Title);
        FUZZ_CHECK(read.Description == link.Description);
        FUZZ_CHECK(read.Folder == (link.Folder.empty() ? root : root + "/" + link.Folder));
        FUZZ_CHECK(read.OutermostFolderIsRoot);
        FUZZ_CHECK(read.AddedAt == link.AddedAt);
    }
    FUZZ_CHECK(reader.AtEnd() || !reader.ReadLink(read));

    // The records' lines through spools: line i holds the category of the
    // link first in links.db's order at i, and the link's place.
    std::vector<std::string> lines(links.size());
    for (const TLink& link : links)
        lines[link.Order] = std::to_string(link.Order) + "|" + link.Category;
    std::vector<std::string> taken;
    {
        TRecordsByCategory sorted(files, 1, 1 + data[0] % 64 * 16);
        for (const std::string& line : lines)
            sorted.Add(line);
        sorted.ForEach([&](std::string_view line) { taken.emplace_back(line); });
    }
    FUZZ_CHECK(taken.size() == links.size());
    for (size_t at = 0; at < links.size(); ++at)
        FUZZ_CHECK(taken[at] == std::to_string(links[at].Order) + "|" + links[at].Category);
    FUZZ_CHECK(files.FilePaths() == std::vector<std::string> { "links.db" });
    return 0;
}
