#include "directory/SettledImport.h"

#include "conversion/run/RunConversion.h"
#include "directory/LinksDef.h"
#include "directory/SiteError.h"
#include "directory/SiteFiles.h"
#include "directory/SiteRecordLayout.h"
#include "platform/Translation.h"

#include <memory>
#include <utility>

// Bytes valid both as UTF-8 and as code page 949 are not guessed at: a
// wrong guess would append records that are valid in neither.
std::optional<TEncoding> DbEncodingShown(TDetectedEncoding shown, const std::string& path)
{
    switch (shown) {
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

namespace {

// Where links.db's records hold their ids and addresses, as the check takes
// them from links.def; empty where links.def cannot give them: the check
// then says why, in its turn.
std::optional<TRecordColumns> RecordColumnsOf(const TSiteImportRequest& import)
{
    const bool mapped = !import.ColumnMappings.empty() || !import.ColumnTexts.empty();
    try {
        std::optional<TLinksDef> definition;
        if (import.Files.LinksDef)
            ReadSiteFile(*import.FileSystem, *import.Files.LinksDef,
                [&](TByteSource& source) { definition = TLinksDef::Read(source, *import.Files.LinksDef); });
        if (definition)
            return TSiteRecordLayout(*definition, import.ColumnMappings, import.ColumnTexts).RecordLayout().Keys();
        if (!mapped)
            return TSiteRecordLayout::Standard().RecordLayout().Keys();
    } catch (const ESiteError&) {
    }
    return std::nullopt;
}

TEncoding SettledEncoding(const TSiteImportRequest& import, std::shared_ptr<const TLinksDbReading>& read)
{
    std::optional<TEncoding> db = import.DbEncoding;
    if (!db) {
        // Before the import's lock an admin's rewrite may empty links.db as
        // it is read: it is read again once the admin has written it back.
        constexpr int Tries = 3;
        const std::optional<TRecordColumns> columns = RecordColumnsOf(import);
        std::shared_ptr<TLinksDbReading> reading;
        for (int tried = 1; !reading; ++tried) {
            try {
                reading = std::make_shared<TLinksDbReading>(
                    ReadLinksDb(*import.FileSystem, import.Files.LinksDb, columns));
            } catch (const ELinksDbReadFailed&) {
                if (tried == Tries)
                    throw;
                import.FileSystem->Sleep(ScriptsTurn);
            }
        }
        db = DbEncodingShown(reading->Encoding, import.Files.LinksDb);
        read = std::move(reading);
    }
    if (!db && !import.InputEncoding && !import.InputCharset) {
        std::unique_ptr<TByteSource> list = OpenRunInput({ .InputPath = import.InputPath, .FileSystem = import.FileSystem });
        db = DetectEncoding(*list);
    }
    return db.value_or(import.InputEncoding.value_or(import.ValuesEncoding.value_or(TEncoding::Utf8)));
}

}

TSettledImport::TSettledImport(const TSiteImportRequest& request)
    : TSiteImportRequest(request)
    , Encoding(SettledEncoding(request, LinksDbRead))
{
    TSettledImport& import = *this;
    TEncoding from = import.ValuesEncoding.value_or(Encoding);
    const std::pair<std::string TRecordValues::*, const char*> values[] = { { &TRecordValues::EntryDate, "--date" },
        { &TRecordValues::Category, "--category" }, { &TRecordValues::ContactName, "--name" },
        { &TRecordValues::ContactEmail, "--email" } };
    auto converted = [&](const std::string& text, const std::string& option) {
        try {
            return ConvertText(text, from, Encoding);
        } catch (const ETextNotConverted& failure) {
            const char* pattern = import.ValuesEncoding
                // TRANSLATORS: %1 the option, %2 its value, %3 why the value is not converted, %4 links.db's
                // encoding, %5 the locale's encoding, as UTF-8 or ANSI_X3.4-1968.
                ? _("%1 \"%2\": %3 (links.db is %4; read in the locale's %5)")
                // TRANSLATORS: %1 the option, %2 its value, %3 why the value is not converted, %4 links.db's
                // encoding, %5 the locale's encoding, which is neither utf-8 nor cp949.
                : _("%1 \"%2\": %3 (links.db is %4; the locale's %5 is neither, so it was taken as links.db's)");
            throw ESiteError(Substitute(
                pattern, { option, text, failure.what(), NameOf(Encoding), import.ValuesLocale }));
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
