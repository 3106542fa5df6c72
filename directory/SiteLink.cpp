#include "directory/SiteLink.h"

#include "conversion/records/RecordNumbers.h"
#include "conversion/run/RunConversion.h"
#include "directory/ColumnRules.h"
#include "platform/Translation.h"

#include <cctype>
#include <utility>

namespace {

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

}

TListText ListTextOf(const TSettledImport& import, const TSiteCheck& check)
{
    TListText text;
    text.Web = check.SourceEncoding || check.SourceCharset;
    text.ClosingQuotes = check.ClosingQuotes;
    if (import.InputEncoding || import.InputCharset) {
        text.From = import.InputEncoding.value_or(TEncoding::Utf8);
        text.OtherCharset = import.InputCharset;
    } else {
        text.From = check.SourceEncoding.value_or(import.Encoding);
        text.OtherCharset = check.SourceCharset;
    }
    return text;
}

TListText CheckedTextOf(const TSettledImport& import, const TSiteCheck& check)
{
    TListText text = ListTextOf(import, check);
    text.Checked = true;
    return text;
}

void TSiteValue::Take(const TSettledImport& import, const TListText& list, std::string_view given, const char* failed)
{
    if ((list.Checked && !list.OtherCharset && list.From == import.Encoding) || IsAscii(given)) {
        Text = given;
        return;
    }
    try {
        std::string utf8;
        if (list.OtherCharset)
            utf8 = ConvertToUtf8(given, *list.OtherCharset);
        std::string_view from = list.OtherCharset ? std::string_view(utf8) : given;
        TEncoding encoding = list.OtherCharset ? TEncoding::Utf8 : list.From;
        Converted = list.Web ? ConvertWebText(from, encoding, import.Encoding)
                             : ConvertText(from, encoding, import.Encoding);
    } catch (const ETextNotConverted& failure) {
        throw ETextNotConverted(Substitute(_(failed), { failure.what() }));
    }
    Text = Converted;
}

void TakeSiteLink(const TSettledImport& import, const TListText& text, const TLinkPlacement& placement,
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

bool FitToColumns(const TSettledImport& import, const TSiteRecordCheck& records, TSiteLink& link)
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
        std::string_view kept = CutAtCharacter(trimmed, *room - Mark.size(), import.Encoding);
        text->Set(std::string(WithoutACutReference(kept, trimmed)) + std::string(Mark));
        shortened = true;
    }
    return shortened;
}

TLinkPlacement PlacementOf(const TSettledImport& import)
{
    return TLinkPlacement(import.Placement, import.Encoding);
}

uint32_t KeyCheckOf(const TLinkText& given)
{
    return static_cast<uint32_t>(LinkFingerprint({ given.Url, given.Title, given.Description, given.Folder }));
}

TRecordValues TrimmedValues(const TRecordValues& values)
{
    auto trimmed = [](const std::string& value) { return std::string(TrimmedAsTheDirectory(value)); };
    return { .EntryDate = trimmed(values.EntryDate), .Category = trimmed(values.Category),
        .ContactName = trimmed(values.ContactName), .ContactEmail = trimmed(values.ContactEmail) };
}

std::unique_ptr<TByteSource> OpenListOf(const TSettledImport& import)
{
    return OpenRunInput({ .InputPath = import.InputPath, .FileSystem = import.FileSystem });
}

