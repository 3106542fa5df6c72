/*
 * Decides what fills each column of a record: one of the import's values, a given text or a
 * default. Columns_, Takes_ and Texts_ run in parallel, one entry per column, and must stay
 * equally long. The constructor first matches columns to values by name, then lets mappings and
 * texts override that, and last checks that the needed values still have a column. RecordLayout
 * resolves the three lists into what the writer takes, and RecordColumns is derived from its
 * result.
 */
#include "directory/SiteRecordLayout.h"

#include "directory/ColumnRules.h"
#include "directory/SiteError.h"
#include "platform/Translation.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

struct TValueName {
    std::string_view Name;
    TRecordValue Value;
};

// Also indexed by the enumerator's number, in RefuseWithoutNeededColumns and Standard, so the
// entries must stand in the order of TRecordValue.
constexpr std::array<TValueName, 8> ValueNames { {
    { "ID", TRecordValue::Id },
    { "Title", TRecordValue::Title },
    { "URL", TRecordValue::Url },
    { "Date", TRecordValue::Date },
    { "Category", TRecordValue::Category },
    { "Description", TRecordValue::Description },
    { "Contact Name", TRecordValue::ContactName },
    { "Contact Email", TRecordValue::ContactEmail },
} };

// The comparison is exact, case included: "Title" is found, "title" is not.
std::optional<TRecordValue> ValueNamed(std::string_view name)
{
    for (const TValueName& value : ValueNames) {
        if (value.Name == name)
            return value.Value;
    }
    return std::nullopt;
}

// A fixed text of the standard record becomes the column's default, so RecordLayout treats it like
// a default from links.def.
TColumn StandardColumn(int position, std::string_view name, std::string_view fixed)
{
    TColumn column;
    column.Name = name;
    column.Position = position;
    column.Type = "alpha";
    column.Default = fixed;
    return column;
}

}

TSiteRecordLayout::TSiteRecordLayout(const TLinksDef& definition, const std::vector<TColumnMapping>& mappings,
    const std::vector<TColumnText>& texts)
    : Columns_(definition.Columns())
    , Texts_(Columns_.size())
{
    for (const TColumn& column : Columns_)
        Takes_.push_back(ValueNamed(column.Name));
    // Shared by both loops below, so a column named once by --column and again by --value is
    // refused as well.
    std::vector<bool> given(Columns_.size());
    auto columnOf = [&](const std::string& option, const std::string& name) {
        const TColumn* column = definition.Find(name);
        if (!column)
            // TRANSLATORS: %1 the option as given, --column 'NAME=VALUE' or --value 'NAME=TEXT'.
            throw ESiteError(Substitute(_("%1: %2 has no column '%3'"), { option, definition.FileName(), name }));
        // The column's Position is used as the index into Takes_ and Texts_, which relies on it
        // being the column's place in Columns_.
        size_t position = static_cast<size_t>(column->Position);
        if (given[position])
            throw ESiteError(Substitute(_("%1: the column '%2' is given a value twice"), { option, name }));
        given[position] = true;
        return position;
    };
    for (const TColumnMapping& mapping : mappings) {
        std::string option = "--column '" + mapping.Column + "=" + mapping.Value + "'";
        size_t position = columnOf(option, mapping.Column);
        std::optional<TRecordValue> value = ValueNamed(mapping.Value);
        if (!value)
            // TRANSLATORS: %1 the option as given; the values' names are written as they are.
            throw ESiteError(Substitute(_("%1: no value '%2'; the values are ID, Title, URL, Date, Category, "
                                          "Description, Contact Name, Contact Email"),
                { option, mapping.Value }));
        // Replaces what the column's own name gave it. With "Contact Name=Title" the title goes
        // into Contact Name as well as a Title column, and the contact name is left without a
        // column unless another is mapped to it.
        Takes_[position] = value;
    }
    for (const TColumnText& text : texts) {
        size_t position = columnOf("--value '" + text.Column + "=" + text.Text + "'", text.Column);
        // The column no longer counts as taking a value: a text given for the URL column makes the
        // check below refuse the layout, unless another column takes the URL.
        Takes_[position] = std::nullopt;
        Texts_[position] = text.Text;
    }
    // Comes after both loops, since a mapping can supply a needed value and a text can take one
    // away.
    RefuseWithoutNeededColumns(definition.FileName());
}

void TSiteRecordLayout::RefuseWithoutNeededColumns(const std::string& fileName) const
{
    std::string names, options;
    int missing = 0;
    // Gathers what is missing before throwing, so one message names it all. Without ID and URL,
    // names is "ID, URL" and options is "--column 'NAME=ID', --column 'NAME=URL'".
    for (TRecordValue needed : { TRecordValue::Id, TRecordValue::Title, TRecordValue::Url }) {
        if (std::find(Takes_.begin(), Takes_.end(), needed) != Takes_.end())
            continue;
        std::string name(ValueNames[size_t(needed)].Name);
        names += (missing > 0 ? ", " : "") + name;
        options += (missing > 0 ? ", " : "") + ("--column 'NAME=" + name + "'");
        ++missing;
    }
    if (missing > 0)
        // TRANSLATORS: %1 links.def, %2 the values' names, %3 the options that name their columns.
        throw ESiteError(Substitute(P_("%1 has no column for %2: name the one that takes it with %3",
                                        "%1 has no column for %2: name the ones that take them with %3", missing),
            { fileName, names, options }));
}

void TSiteRecordLayout::ReplaceDefaults(const std::function<std::string(const TColumn& column)>& replaced)
{
    // Texts_ stays as given. If the callback throws, the columns before that one already have
    // their new defaults.
    for (TColumn& column : Columns_)
        column.Default = replaced(column);
}

TRecordColumns TSiteRecordLayout::RecordColumns() const
{
    return RecordLayout().Keys();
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

// The LINKS 2.5 record's columns, named by the value each takes.
TSiteRecordLayout TSiteRecordLayout::Standard()
{
    // Starts from the private default constructor, so the name matching and the check for needed
    // columns are not run here.
    TSiteRecordLayout layout;
    const std::vector<TRecordColumn>& columns = TRecordLayout::Standard().Columns();
    for (size_t position = 0; position < columns.size(); ++position) {
        const TRecordColumn& column = columns[position];
        // A column with a fixed text has no value to be named after and gets an empty name.
        std::string_view name = column.Value ? ValueNames[size_t(*column.Value)].Name : std::string_view();
        layout.Columns_.push_back(StandardColumn(int(position), name, column.Text));
        layout.Takes_.push_back(column.Value);
        // An empty entry, which keeps Texts_ as long as the other two lists.
        layout.Texts_.emplace_back();
    }
    return layout;
}

TRecordLayout TSiteRecordLayout::RecordLayout() const
{
    std::vector<TRecordColumn> columns;
    for (size_t i = 0; i < Columns_.size(); ++i) {
        // The first source that applies wins: text, value, "today", default. A column Status with
        // the default "Old" and the text " New" is therefore written from the text, after
        // trimming.
        if (Texts_[i])
            columns.push_back({ {}, std::string(TrimmedAsTheDirectory(*Texts_[i])) });
        else if (Takes_[i])
            columns.push_back({ Takes_[i], {} });
        else if (Columns_[i].DefaultIsToday)
            columns.push_back({ TRecordValue::Date, {} });
        else
            columns.push_back({ {}, std::string(TrimmedAsTheDirectory(Columns_[i].Default)) });
    }
    return TRecordLayout(std::move(columns));
}
