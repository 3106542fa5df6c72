#include "directory/DirectoryExport.h"

#include "conversion/scan/ScanKernel.h"
#include "directory/BookmarkFileWriter.h"
#include "directory/DirectoryDate.h"
#include "directory/DirectoryLinks.h"
#include "directory/SiteError.h"
#include "directory/SiteFiles.h"
#include "platform/Translation.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace {

// Where the values of a record lie; a value the layout has no column for
// is empty in every record.
struct TExportColumns {
    size_t Id;
    size_t Url;
    std::optional<size_t> Title, Description, Date, Category;

    explicit TExportColumns(const TRecordLayout& layout)
        : Id(layout.Keys().Id)
        , Url(layout.Keys().Url)
        , Title(layout.ColumnOf(TRecordValue::Title))
        , Description(layout.ColumnOf(TRecordValue::Description))
        , Date(layout.ColumnOf(TRecordValue::Date))
        , Category(layout.ColumnOf(TRecordValue::Category))
    {
    }

    // What of a record a bookmark file takes, as its spools hold it: the
    // category first, where the sort finds it at once, then the id, the
    // address, the title, the description and the date, each field as
    // links.db holds it. The fields no value lies in are left out, so that
    // the spools, which take every record once, hold a fifth less.
    static TExportColumns Taken() { return TExportColumns(1, 2, 3, 4, 5, 0); }
    // The fields of a record of these columns as Taken() reads them.
    void WriteTaken(const std::vector<std::string_view>& fields, std::string& taken) const;

    // The fields a record's values lie in: those after the last are not cut out.
    size_t FieldsTaken() const
    {
        size_t last = std::max(Id, Url);
        for (std::optional<size_t> column : { Title, Description, Date, Category })
            last = std::max(last, column.value_or(0));
        return last + 1;
    }

private:
    TExportColumns(size_t id, size_t url, size_t title, size_t description, size_t date, size_t category)
        : Id(id)
        , Url(url)
        , Title(title)
        , Description(description)
        , Date(date)
        , Category(category)
    {
    }
};

// The fields of a record line up to `count`, fewer where the line has fewer.
void CutFields(std::string_view line, size_t count, std::vector<std::string_view>& fields)
{
    fields.clear();
    for (size_t start = 0;;) {
        size_t pipe = line.find('|', start);
        fields.push_back(line.substr(start, pipe == std::string_view::npos ? std::string_view::npos : pipe - start));
        if (pipe == std::string_view::npos || fields.size() == count)
            return;
        start = pipe + 1;
    }
}

std::string_view FieldOf(const std::vector<std::string_view>& fields, std::optional<size_t> column)
{
    return column && *column < fields.size() ? fields[*column] : std::string_view();
}

void TExportColumns::WriteTaken(const std::vector<std::string_view>& fields, std::string& taken) const
{
    taken.assign(FieldOf(fields, Category));
    for (std::optional<size_t> column : { std::optional<size_t>(Id), std::optional<size_t>(Url), Title, Description, Date }) {
        taken += '|';
        taken += FieldOf(fields, column);
    }
}

// A record's values as the file takes them, valid until the next record.
struct TExportedLink {
    std::string_view Url, Title, Description, Date, Category;
};

class TLinkDecoder {
public:
    TLinkDecoder(const TDirectoryExport& request, const TExportColumns& columns, TEncoding dbEncoding)
        : Request_(request)
        , Columns_(columns)
        , FieldsTaken_(Columns_.FieldsTaken())
        , DbEncoding_(dbEncoding)
    {
    }

    const TExportedLink& Of(std::string_view line)
    {
        // The line cut into its fields once, for the five values, and looked
        // at once for what any of them needs: most lines hold no escape, and
        // many are ASCII throughout.
        CutFields(line, FieldsTaken_, Fields_);
        const char* end = line.data() + line.size();
        Escaped_ = FindTildeOrBackquote(line.data(), end) != end;
        Converted_ = DbEncoding_ != Request_.FileEncoding && !IsAscii(line);
        Link_.Url = Value(Columns_.Url, 0);
        Link_.Title = Value(Columns_.Title, 1);
        Link_.Description = Value(Columns_.Description, 2);
        Link_.Date = Value(Columns_.Date, 3);
        Link_.Category = Value(Columns_.Category, 4);
        return Link_;
    }

private:
    // The value decoded and converted, in the field itself where neither
    // changes it, as for most values, else in the value's own room.
    std::string_view Value(std::optional<size_t> column, size_t room)
    {
        std::string_view value = FieldOf(Fields_, column);
        if (Escaped_ && FindTildeOrBackquote(value.data(), value.data() + value.size()) != value.data() + value.size()) {
            Decoded_[room] = DecodedAsTheDirectory(value);
            value = Decoded_[room];
        }
        if (!Converted_ || IsAscii(value))
            return value;
        try {
            ConvertedValues_[room] = ConvertWebText(value, DbEncoding_, Request_.FileEncoding);
        } catch (const ETextNotConverted& failure) {
            int32_t id = IdAsTheDirectoryReadsIt(FieldOf(Fields_, Columns_.Id));
            // TRANSLATORS: %1 the links.db read, %2 the record's id, %3 why its value is not converted.
            throw ESiteFileError(
                Substitute(_("%1: id %2: a value is %3"), { Request_.LinksDb, std::to_string(id), failure.what() }));
        }
        return ConvertedValues_[room];
    }

    const TDirectoryExport& Request_;
    TExportColumns Columns_;
    size_t FieldsTaken_;
    TEncoding DbEncoding_;
    std::vector<std::string_view> Fields_;
    // Of the line: whether it holds an escape, and bytes to convert.
    bool Escaped_ = false;
    bool Converted_ = false;
    std::array<std::string, 5> Decoded_;
    std::array<std::string, 5> ConvertedValues_;
    TExportedLink Link_;
};

// A line without an address is no link a browser or a list can take.
template <typename TTake>
void ForEachRecordOf(const TDirectoryExport& request, TTake take)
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

// Once the bytes cannot be UTF-8 they are read as code page 949 whatever
// follows: the rest is not looked at.
void LookAt(TEncodingEvidence& evidence, std::string_view line)
{
    if (evidence.MayBeUtf8())
        evidence.Take(line);
}

TDetectedEncoding VerdictOf(const TEncodingEvidence& evidence)
{
    return evidence.MayBeUtf8() ? evidence.Verdict() : TDetectedEncoding::Cp949;
}

// Why the two-line list cannot carry the link, empty when it can: the
// reader takes the address from "http://" up to ">", the title up to "<",
// the description up to "<", and every value ends at its line's end.
std::string WhyNotInList(const TExportedLink& link)
{
    auto holds = [](std::string_view value, std::string_view bytes) {
        return value.find_first_of(bytes) != std::string_view::npos;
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

TExportResult WriteList(const TDirectoryExport& request, TEncoding dbEncoding,
    const std::function<void(std::string_view)>& output)
{
    TLinkDecoder decoder(request, TExportColumns(request.Layout), dbEncoding);
    TExportResult result;
    std::string buffer;
    ForEachRecordOf(request, [&](int32_t id, std::string_view line) {
        const TExportedLink& link = decoder.Of(line);
        if (std::string why = WhyNotInList(link); !why.empty()) {
            // TRANSLATORS: %1 the record's id, %2 why the list cannot carry it.
            result.LeftOut.Add(0, Substitute(_("id %1: left out: %2"), { std::to_string(id), why }));
            return true;
        }
        // Nothing follows the last description line.
        if (result.LinksWritten++ > 0)
            buffer += '\n';
        buffer += "<a href=";
        buffer += link.Url;
        buffer += "><b>";
        buffer += link.Title;
        buffer += "</b></a>\n";
        buffer += link.Description;
        buffer += "<br>";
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

TDirectoryExporter::TDirectoryExporter(const TDirectoryExport& request)
    : Request_(request)
{
    TEncodingEvidence evidence;
    const bool look = !Request_.DbEncoding;
    if (Request_.Format == TExportFormat::LinkList) {
        // The list is written as links.db is read: its encoding must be
        // known before.
        if (look) {
            ReadSiteFile(*Request_.FileSystem, Request_.LinksDb, [&](TByteSource& source) {
                TDataLines lines(source);
                std::string_view line;
                while (evidence.MayBeUtf8() && lines.ReadLine(line))
                    evidence.Take(line);
            });
        }
    } else {
        const TExportColumns columns(Request_.Layout);
        const size_t fieldsTaken = columns.FieldsTaken();
        Sorted_ = std::make_unique<TRecordsByCategory>(*Request_.FileSystem, *TExportColumns::Taken().Category);
        std::vector<std::string_view> fields;
        std::string record;
        ReadSiteFile(*Request_.FileSystem, Request_.LinksDb, [&](TByteSource& source) {
            ForEachRecord(source, Request_.Layout.Keys(), [&](int32_t, std::string_view line) {
                if (look)
                    LookAt(evidence, line);
                CutFields(line, fieldsTaken, fields);
                if (FieldOf(fields, columns.Url).empty())
                    return true;
                columns.WriteTaken(fields, record);
                Sorted_->Add(record);
                return true;
            });
        });
    }
    if (look)
        EncodingShown_ = VerdictOf(evidence);
}

TDirectoryExporter::~TDirectoryExporter() = default;

TExportResult TDirectoryExporter::Write(
    const std::function<void(std::string_view bytes)>& output, std::optional<TEncoding> dbEncoding)
{
    if (!Request_.DbEncoding && !dbEncoding)
        throw std::logic_error("TDirectoryExporter::Write: links.db's encoding not settled");
    TEncoding encoding = Request_.DbEncoding.value_or(dbEncoding.value_or(TEncoding::Utf8));
    if (Request_.Format == TExportFormat::LinkList)
        return WriteList(Request_, encoding, output);
    TLinkDecoder decoder(Request_, TExportColumns::Taken(), encoding);
    TNoonsOfDates noons;
    TExportResult result;
    TBookmarkFileWriter writer(output, CharsetOf(Request_.FileEncoding));
    Sorted_->ForEach([&](std::string_view line) {
        const TExportedLink& link = decoder.Of(line);
        writer.EnterFolder(link.Category);
        writer.AddLink(link.Url, link.Title, link.Description, noons.Of(link.Date));
        ++result.LinksWritten;
    });
    writer.Finish();
    Sorted_.reset();
    return result;
}

TExportResult ExportDirectory(const TDirectoryExport& request, const std::function<void(std::string_view bytes)>& output)
{
    return TDirectoryExporter(request).Write(output);
}
