#include "directory/SiteRecordCheck.h"

#include <algorithm>
#include <cstdint>

#include "directory/SiteError.h"
#include "platform/Translation.h"

namespace {

// links.def is written in the directory's encoding, which need not be the
// one links.db holds: each default goes in as links.db holds text.
std::string DefaultInto(const TColumn& column, TEncoding dbEncoding, const std::string& fileName)
{
    // The target encoding is tried first, so bytes valid in both, such as C2 A1, are kept as they
    // are and not converted.
    TEncoding other = dbEncoding == TEncoding::Utf8 ? TEncoding::Cp949 : TEncoding::Utf8;
    try {
        // Converting an encoding into itself changes nothing and throws for bytes not valid in it:
        // a validity check.
        return ConvertText(column.Default, dbEncoding, dbEncoding);
    } catch (const ETextNotConverted&) {
    }
    try {
        return ConvertText(column.Default, other, dbEncoding);
    } catch (const ETextNotConverted& failure) {
        throw ESiteFileError(fileName + ":" + std::to_string(column.Line) + ": "
            // TRANSLATORS: %1 the column's name, %2 why its text is not converted.
            + Substitute(_("the default of %1 is valid in neither UTF-8 nor code page 949: %2"),
                { column.Name, failure.what() }));
    }
}

std::optional<TLinksDef> DefinitionOf(TFileSystem& fileSystem, const TSiteFiles& files)
{
    std::optional<TLinksDef> definition;
    if (!files.LinksDef)
        return definition;
    try {
        ReadSiteFile(fileSystem, *files.LinksDef, [&](TByteSource& source) { definition = TLinksDef::Read(source, *files.LinksDef); });
    } catch (const ESiteFileError&) {
        // Has to come before the handler below, which would take this error too and rebuild it
        // from its text alone.
        throw;
    } catch (const ESiteError& broken) {
        throw ESiteFileError(broken.what());
    }
    return definition;
}

TSiteRecordLayout LayoutOf(const TSiteFiles& files, const std::vector<TColumnMapping>& mappings,
    const std::vector<TColumnText>& texts, const std::optional<TLinksDef>& definition, TEncoding dbEncoding)
{
    if (definition) {
        TSiteRecordLayout layout(*definition, mappings, texts);
        // Done before the layout is returned, because the constructor copies the defaults into
        // Written_ straight afterwards.
        layout.ReplaceDefaults(
            [&](const TColumn& column) { return DefaultInto(column, dbEncoding, definition->FileName()); });
        return layout;
    }
    if (mappings.empty() && texts.empty())
        return TSiteRecordLayout::Standard();
    if (files.LinksDef)
        throw ESiteError(Substitute(_("--column and --value need the directory's links.def, and there is none at %1"),
            { *files.LinksDef }));
    throw ESiteError(
        _("--column and --value need the directory's links.def, and there is none: name its admin folder"));
}

}

// The initializers depend on the order the members are declared in: Layout_ reads Definition_, and
// Written_ reads Layout_.
TSiteRecordCheck::TSiteRecordCheck(TFileSystem& fileSystem, const TSiteFiles& files,
    const std::vector<TColumnMapping>& mappings, const std::vector<TColumnText>& texts, TEncoding dbEncoding)
    : Definition_(DefinitionOf(fileSystem, files))
    , Layout_(LayoutOf(files, mappings, texts, Definition_, dbEncoding))
    , Written_(Layout_.RecordLayout())
{
    if (!Definition_)
        return;
    try {
        Rules_.emplace(*Definition_);
    } catch (const ESiteFileError&) {
        throw;
    } catch (const ESiteError& broken) {
        // A pattern that does not compile: links.def is broken.
        throw ESiteFileError(broken.what());
    }
}

// Each field as the directory's writer trims it before it judges it.
std::vector<std::string> TSiteRecordCheck::Refusals(int32_t id, const TLinkText& link, const TRecordValues& values) const
{
    std::vector<std::string> refusals;
    if (!Rules_)
        return refusals;
    std::string idText = std::to_string(id);
    for (size_t i = 0; i < Written_.Columns().size(); ++i) {
        const TColumn& column = Layout_.Columns()[i];
        std::string_view field = TrimmedAsTheDirectory(TextOf(Written_.Columns()[i], idText, link, values));
        if (std::optional<std::string> refusal = Rules_->Refusal(column, field))
            refusals.push_back(column.Name + ": " + *refusal);
    }
    return refusals;
}

std::optional<size_t> TSiteRecordCheck::MaxLengthOf(TRecordValue value) const
{
    std::optional<size_t> fewest;
    if (!Rules_)
        return fewest;
    for (size_t i = 0; i < Written_.Columns().size(); ++i) {
        int64_t length = Layout_.Columns()[i].MaxLength;
        // Compares with the written column, so one with a given text does not count, while a
        // "today" default counts for the date. With lengths 100, 60 and 0 for the title the result
        // is 60: a length of 0 sets no limit.
        if (Written_.Columns()[i].Value == value && length > 0)
            fewest = std::min(fewest.value_or(SIZE_MAX), static_cast<size_t>(length));
    }
    return fewest;
}
