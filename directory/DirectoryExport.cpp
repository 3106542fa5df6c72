#include "directory/DirectoryExport.h"

#include "directory/BookmarkFileWriter.h"
#include "directory/DirectoryDate.h"
#include "directory/DirectoryLinks.h"
#include "directory/RecordsByCategory.h"
#include "directory/SiteFiles.h"
#include "platform/Translation.h"

#include <algorithm>
#include <vector>

namespace {

// Where the values of a record lie; a value the layout has no column for
// is empty in every record.
struct TExportColumns {
    size_t Url;
    std::optional<size_t> Title, Description, Date, Category;

    explicit TExportColumns(const TRecordLayout& layout)
        : Url(layout.Keys().Url)
        , Title(layout.ColumnOf(TRecordValue::Title))
        , Description(layout.ColumnOf(TRecordValue::Description))
        , Date(layout.ColumnOf(TRecordValue::Date))
        , Category(layout.ColumnOf(TRecordValue::Category))
    {
    }
};

struct TExportedLink {
    int32_t Id = 0;
    std::string Url, Title, Description, Date, Category;
};

class TLinkDecoder {
public:
    TLinkDecoder(const TDirectoryExport& request)
        : Request_(request)
        , Columns_(request.Layout)
    {
    }

    TExportedLink Of(int32_t id, std::string_view line)
    {
        // The line cut into its fields once, for the five values.
        Fields_.clear();
        for (size_t start = 0;;) {
            size_t pipe = line.find('|', start);
            Fields_.push_back(line.substr(start, pipe == std::string_view::npos ? std::string_view::npos : pipe - start));
            if (pipe == std::string_view::npos)
                break;
            start = pipe + 1;
        }
        TExportedLink link;
        link.Id = id;
        link.Url = Value(Columns_.Url);
        link.Title = Value(Columns_.Title);
        link.Description = Value(Columns_.Description);
        link.Date = Value(Columns_.Date);
        link.Category = Value(Columns_.Category);
        return link;
    }

    // The category's column, or one past the last, where every record has none.
    size_t CategoryColumn() const { return Columns_.Category.value_or(Request_.Layout.Columns().size()); }

private:
    std::string Value(std::optional<size_t> column) const
    {
        if (!column || *column >= Fields_.size())
            return {};
        std::string decoded = DecodedAsTheDirectory(Fields_[*column]);
        bool ascii = std::all_of(decoded.begin(), decoded.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii || Request_.DbEncoding == Request_.FileEncoding)
            return decoded;
        return ConvertWebText(decoded, Request_.DbEncoding, Request_.FileEncoding);
    }

    const TDirectoryExport& Request_;
    TExportColumns Columns_;
    std::vector<std::string_view> Fields_;
};

// A line without an address is no link a browser or a list can take.
void ForEachRecordOf(const TDirectoryExport& request, const std::function<bool(int32_t id, std::string_view line)>& take)
{
    const TRecordColumns columns = request.Layout.Keys();
    ReadSiteFile(*request.FileSystem, request.LinksDb, [&](TByteSource& source) {
        ForEachRecord(source, columns, [&](int32_t id, std::string_view line) {
            return FieldAt(line, columns.Url).empty() || take(id, line);
        });
    });
}

std::string_view CharsetOf(TEncoding encoding)
{
    // A label that names code page 949 itself to every reader that knows it:
    // browsers read it as their EUC-KR, which is code page 949, and Perl as
    // cp949; "EUC-KR" names the older standard without its 8,822 syllables
    // (똠, 뷁) to a strict decoder, and "ks_c_5601-1987" does so to Python.
    return encoding == TEncoding::Utf8 ? "UTF-8" : "windows-949";
}

TExportResult ExportBookmarks(const TDirectoryExport& request, const std::function<void(std::string_view)>& output)
{
    TLinkDecoder decoder(request);
    TRecordsByCategory sorted(*request.FileSystem, decoder.CategoryColumn());
    ForEachRecordOf(request, [&](int32_t, std::string_view line) {
        sorted.Add(line);
        return true;
    });
    TExportResult result;
    TBookmarkFileWriter writer(output, CharsetOf(request.FileEncoding));
    sorted.ForEach([&](std::string_view line) {
        TExportedLink link = decoder.Of(IdAsTheDirectoryReadsIt(FieldAt(line, request.Layout.Keys().Id)), line);
        writer.EnterFolder(link.Category);
        writer.AddLink(link.Url, link.Title, link.Description, NoonOfDirectoryDate(link.Date));
        ++result.LinksWritten;
    });
    writer.Finish();
    return result;
}

// Why the two-line list cannot carry the link, empty when it can: the
// reader takes the address from "http://" up to ">", the title up to "<",
// the description up to "<", and every value ends at its line's end.
std::string WhyNotInList(const TExportedLink& link)
{
    auto holds = [](const std::string& value, std::string_view bytes) {
        return value.find_first_of(bytes) != std::string::npos;
    };
    if (!link.Url.starts_with("http://"))
        return Substitute(_("its address \"%1\" does not begin with http://"), { link.Url });
    if (holds(link.Url, "<>\r\n"))
        return Substitute(_("its address \"%1\" holds \"<\", \">\" or a line break"), { link.Url });
    if (holds(link.Title, "<\r\n"))
        return Substitute(_("its title \"%1\" holds \"<\" or a line break"), { link.Title });
    if (holds(link.Description, "<\r\n"))
        return _("its description holds \"<\" or a line break");
    return {};
}

TExportResult ExportList(const TDirectoryExport& request, const std::function<void(std::string_view)>& output)
{
    TLinkDecoder decoder(request);
    TExportResult result;
    std::string buffer;
    ForEachRecordOf(request, [&](int32_t id, std::string_view line) {
        TExportedLink link = decoder.Of(id, line);
        if (std::string why = WhyNotInList(link); !why.empty()) {
            // TRANSLATORS: %1 the record's id, %2 why the list cannot carry it.
            result.LeftOut.Add(0, Substitute(_("id %1: left out: %2"), { std::to_string(id), why }));
            return true;
        }
        // Nothing follows the last description line.
        if (result.LinksWritten++ > 0)
            buffer += '\n';
        buffer += "<a href=" + link.Url + "><b>" + link.Title + "</b></a>\n" + link.Description + "<br>";
        if (buffer.size() >= 256 * 1024) {
            output(buffer);
            buffer.clear();
        }
        return true;
    });
    output(buffer);
    return result;
}

}

TExportResult ExportDirectory(const TDirectoryExport& request, const std::function<void(std::string_view bytes)>& output)
{
    return request.Format == TExportFormat::Bookmarks ? ExportBookmarks(request, output) : ExportList(request, output);
}
