#include "directory/SiteRecordLayout.h"

#include "conversion/RecordLineFormat.h"
#include "directory/ColumnRules.h"
#include "directory/SiteError.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

struct TValueName {
    std::string_view Name;
    TImportValue Value;
};

constexpr std::array<TValueName, 8> ValueNames { {
    { "ID", TImportValue::Id },
    { "Title", TImportValue::Title },
    { "URL", TImportValue::Url },
    { "Date", TImportValue::Date },
    { "Category", TImportValue::Category },
    { "Description", TImportValue::Description },
    { "Contact Name", TImportValue::ContactName },
    { "Contact Email", TImportValue::ContactEmail },
} };

std::optional<TImportValue> ValueNamed(std::string_view name)
{
    for (const TValueName& value : ValueNames) {
        if (value.Name == name)
            return value.Value;
    }
    return std::nullopt;
}

// `id` is the id's text.
std::string_view ValueOf(TImportValue value, std::string_view id, const TLinkRecord& record, const TRunSettings& settings)
{
    switch (value) {
    case TImportValue::Id:
        return id;
    case TImportValue::Title:
        return record.Title;
    case TImportValue::Url:
        return record.Url;
    case TImportValue::Date:
        return settings.EntryDate;
    case TImportValue::Category:
        return settings.Category;
    case TImportValue::Description:
        return record.Description;
    case TImportValue::ContactName:
        return settings.ContactName;
    case TImportValue::ContactEmail:
        return settings.ContactEmail;
    }
    return {};
}

TColumn StandardColumn(int position, std::string_view name, std::string_view fixed = {})
{
    TColumn column;
    column.Name = name;
    column.Position = position;
    column.Type = "alpha";
    column.Default = fixed;
    return column;
}

}

TSiteRecordLayout::TSiteRecordLayout(const TLinksDef& definition, const std::vector<TColumnMapping>& mappings)
    : Columns_(definition.Columns())
{
    for (const TColumn& column : Columns_)
        Takes_.push_back(ValueNamed(column.Name));
    for (const TColumnMapping& mapping : mappings) {
        const TColumn* column = definition.Find(mapping.Column);
        if (!column)
            throw ESiteError("--column '" + mapping.Column + "=" + mapping.Value + "': " + definition.FileName()
                + " has no column '" + mapping.Column + "'");
        std::optional<TImportValue> value = ValueNamed(mapping.Value);
        if (!value)
            throw ESiteError("--column '" + mapping.Column + "=" + mapping.Value + "': no value '" + mapping.Value
                + "'; the values are ID, Title, URL, Date, Category, Description, Contact Name, Contact Email");
        Takes_[static_cast<size_t>(column->Position)] = value;
    }
    for (TImportValue needed : { TImportValue::Id, TImportValue::Title, TImportValue::Url }) {
        if (std::find(Takes_.begin(), Takes_.end(), needed) == Takes_.end())
            throw ESiteError(definition.FileName() + " has no column for " + std::string(ValueNames[size_t(needed)].Name)
                + ": name the one that takes it with --column 'NAME=" + std::string(ValueNames[size_t(needed)].Name)
                + "'");
    }
}

void TSiteRecordLayout::ReplaceDefaults(const std::function<std::string(const TColumn& column)>& replaced)
{
    for (TColumn& column : Columns_)
        column.Default = replaced(column);
}

TRecordColumns TSiteRecordLayout::RecordColumns() const
{
    auto positionOf = [&](TImportValue value) {
        return static_cast<size_t>(std::find(Takes_.begin(), Takes_.end(), value) - Takes_.begin());
    };
    return { positionOf(TImportValue::Id), positionOf(TImportValue::Url) };
}

std::vector<std::string> TSiteRecordLayout::ValuesWithoutColumn() const
{
    std::vector<std::string> names;
    for (const TValueName& value : ValueNames) {
        if (std::find(Takes_.begin(), Takes_.end(), value.Value) == Takes_.end())
            names.emplace_back(value.Name);
    }
    return names;
}

TSiteRecordLayout TSiteRecordLayout::Standard()
{
    TSiteRecordLayout layout;
    const char* names[] = { "ID", "Title", "URL", "Date", "Category", "", "Description", "", "Contact Name",
        "Contact Email" };
    const char* fixed[] = { "0", "No", "No", "0", "0", "Yes", "", "No" };
    for (int position = 0; position < 10; ++position) {
        layout.Columns_.push_back(StandardColumn(position, names[position]));
        layout.Takes_.push_back(ValueNamed(names[position]));
    }
    for (int position = 10; position < 18; ++position) {
        layout.Columns_.push_back(StandardColumn(position, "", fixed[position - 10]));
        layout.Takes_.push_back(std::nullopt);
    }
    return layout;
}

std::string_view TSiteRecordLayout::Value(size_t column, std::string_view id, const TLinkRecord& record,
    const TRunSettings& settings) const
{
    const TColumn& definition = Columns_[column];
    std::string_view value = Takes_[column] ? ValueOf(*Takes_[column], id, record, settings)
                                            : (definition.DefaultIsToday ? std::string_view(settings.EntryDate)
                                                                         : std::string_view(definition.Default));
    return TrimmedAsTheDirectory(value);
}

std::vector<std::string> TSiteRecordLayout::Values(int32_t id, const TLinkRecord& record,
    const TRunSettings& settings) const
{
    std::string idText = std::to_string(id);
    std::vector<std::string> values;
    for (size_t i = 0; i < Columns_.size(); ++i)
        values.emplace_back(Value(i, idText, record, settings));
    return values;
}

void TSiteRecordLayout::AppendLine(std::string& out, int32_t id, const TLinkRecord& record,
    const TRunSettings& settings) const
{
    char idText[16];
    auto [end, error] = std::to_chars(idText, idText + sizeof idText, id);
    for (size_t i = 0; i < Columns_.size(); ++i) {
        if (i > 0)
            out += '|';
        AppendEscaped(out, Value(i, std::string_view(idText, size_t(end - idText)), record, settings));
    }
    out += '\n';
}
