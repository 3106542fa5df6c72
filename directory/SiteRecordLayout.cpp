#include "directory/SiteRecordLayout.h"

#include "directory/Categories.h"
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
    // The index variable that names its column; none for the id, whose
    // column $db_key names, and the description, which has none.
    std::optional<TIndexVariable> Index;
    // What a message calls the value, translated where it is used.
    const char* Called;
};

// In TRecordValue's order, which NameOfValue looks a value up by.
constexpr std::array<TValueName, 8> ValueNames { {
    { "ID", TRecordValue::Id, std::nullopt, N_("the id") },
    { "Title", TRecordValue::Title, TIndexVariable::Title, N_("the title") },
    { "URL", TRecordValue::Url, TIndexVariable::Url, N_("the address") },
    { "Date", TRecordValue::Date, TIndexVariable::Modified, N_("the date") },
    { "Category", TRecordValue::Category, TIndexVariable::Category, N_("the category") },
    { "Description", TRecordValue::Description, std::nullopt, N_("the description") },
    { "Contact Name", TRecordValue::ContactName, TIndexVariable::ContactName, N_("the contact name") },
    { "Contact Email", TRecordValue::ContactEmail, TIndexVariable::ContactEmail, N_("the contact e-mail address") },
} };
static_assert([] {
    for (size_t row = 0; row < ValueNames.size(); ++row) {
        if (ValueNames[row].Value != TRecordValue(row))
            return false;
    }
    return ValueNames.back().Value == TRecordValue::ContactEmail;
}(), "ValueNames holds every TRecordValue, each in the row of its value");

const TValueName& NameOfValue(TRecordValue value)
{
    return ValueNames[size_t(value)];
}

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

// The column links.def's scripts read the value from by a variable, with
// that variable as written and the line that sets it.
struct TIndexedColumn {
    int Position = 0;
    std::string_view Variable;
    size_t Line = 0;
};

std::optional<TIndexedColumn> IndexedColumnOf(const TLinksDef& definition, const TValueName& value)
{
    if (value.Index) {
        std::optional<TIndexSetting> index = definition.Index(*value.Index);
        if (!index)
            return std::nullopt;
        return TIndexedColumn { index->Position, NameOf(*value.Index), index->Line };
    }
    if (value.Value != TRecordValue::Id || !definition.Key())
        return std::nullopt;
    const TColumn* key = definition.Find(definition.Key()->Name);
    return TIndexedColumn { key->Position, "$db_key", definition.Key()->Line };
}

}

TSiteRecordLayout::TSiteRecordLayout(const TLinksDef& definition, const std::vector<TColumnMapping>& mappings,
    const std::vector<TColumnText>& texts)
{
    for (const TColumn& column : definition.Columns())
        Columns_.push_back({ column, std::nullopt, std::nullopt });
    auto mapped = [&](const TValueName& value) {
        return std::any_of(mappings.begin(), mappings.end(),
            [&](const TColumnMapping& mapping) { return ValueNamed(mapping.Value) == value.Value; });
    };
    // By name first, so that an index variable naming a column of another
    // value's name takes it over, as the scripts read it.
    for (const TValueName& value : ValueNames) {
        const TColumn* named = definition.Find(value.Name);
        if (named && !mapped(value) && !IndexedColumnOf(definition, value))
            Columns_[size_t(named->Position)].Takes = value.Value;
    }
    for (const TValueName& value : ValueNames) {
        std::optional<TIndexedColumn> indexed = IndexedColumnOf(definition, value);
        if (!indexed || mapped(value))
            continue;
        Columns_[size_t(indexed->Position)].Takes = value.Value;
        const TColumn* named = definition.Find(value.Name);
        if (!named || named->Position == indexed->Position)
            continue;
        Disagreements_.push_back(
            // TRANSLATORS: %1 links.def, %2 a line of it, %3 a variable of links.def, as $db_url, %4 a column's
            // position, %5 its name, %6 a value's name, as URL, %7 the position of the column of that name, %8
            // what the value is, as "the address".
            Substitute(_("warning: %1:%2: %3 names column %4 (\"%5\"), not the column named %6 (%7): %8 goes to "
                         "column %4, as the directory's scripts take it"),
                { definition.FileName(), std::to_string(indexed->Line), std::string(indexed->Variable),
                    std::to_string(indexed->Position), ShownInMessage(Columns_[size_t(indexed->Position)].Name),
                    std::string(value.Name), std::to_string(named->Position), _(value.Called) }));
    }
    std::vector<bool> given(Columns_.size());
    auto columnOf = [&](const std::string& option, const std::string& name) {
        const TColumn* column = definition.Find(name);
        if (!column)
            // TRANSLATORS: %1 the option as given, --column 'NAME=VALUE' or --value 'NAME=TEXT'.
            throw ESiteError(Substitute(_("%1: %2 has no column '%3'"), { option, definition.FileName(), name }));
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
        Columns_[position].Takes = value;
    }
    for (const TColumnText& text : texts) {
        std::string option = "--value '" + text.Column + "=" + text.Text + "'";
        size_t position = columnOf(option, text.Column);
        // Every record has its own id, title and address: one text for all
        // would leave them no column.
        TSiteColumn& column = Columns_[position];
        if (std::optional<TRecordValue> taken = column.Takes;
            taken == TRecordValue::Id || taken == TRecordValue::Title || taken == TRecordValue::Url)
            // TRANSLATORS: %1 the option as given, %2 the column, %3 what it takes, as "the id".
            throw ESiteError(Substitute(_("%1: the column '%2' takes %3 of each record, not one text for all"),
                { option, text.Column, _(NameOfValue(*taken).Called) }));
        column.Takes = std::nullopt;
        column.Text = text.Text;
    }
    RefuseWithoutNeededColumns(definition.FileName());
}

void TSiteRecordLayout::RefuseWithoutNeededColumns(const std::string& fileName) const
{
    std::string names, options;
    int missing = 0;
    for (TRecordValue needed : { TRecordValue::Id, TRecordValue::Title, TRecordValue::Url }) {
        if (Takes(needed))
            continue;
        std::string name(NameOfValue(needed).Name);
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

bool TSiteRecordLayout::Takes(TRecordValue value) const
{
    return std::any_of(
        Columns_.begin(), Columns_.end(), [value](const TSiteColumn& column) { return column.Takes == value; });
}

void TSiteRecordLayout::ReplaceDefaults(const std::function<std::string(const TColumn& column)>& replaced)
{
    for (TSiteColumn& column : Columns_)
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
        if (!Takes(value.Value))
            names.emplace_back(value.Name);
    }
    return names;
}

// The LINKS 2.5 record's columns, named by the value each takes.
TSiteRecordLayout TSiteRecordLayout::Standard()
{
    TSiteRecordLayout layout;
    const std::vector<TRecordColumn>& columns = TRecordLayout::Standard().Columns();
    for (size_t position = 0; position < columns.size(); ++position) {
        const TRecordColumn& column = columns[position];
        std::string_view name = column.Value ? NameOfValue(*column.Value).Name : std::string_view();
        layout.Columns_.push_back({ StandardColumn(int(position), name, column.Text), column.Value, std::nullopt });
    }
    return layout;
}

TRecordLayout TSiteRecordLayout::RecordLayout() const
{
    std::vector<TRecordColumn> columns;
    for (const TSiteColumn& column : Columns_) {
        if (column.Text)
            columns.push_back({ {}, std::string(TrimmedAsTheDirectory(*column.Text)) });
        else if (column.Takes)
            columns.push_back({ column.Takes, {} });
        else if (column.DefaultIsToday)
            columns.push_back({ TRecordValue::Date, {} });
        else
            columns.push_back({ {}, std::string(TrimmedAsTheDirectory(column.Default)) });
    }
    return TRecordLayout(std::move(columns));
}
