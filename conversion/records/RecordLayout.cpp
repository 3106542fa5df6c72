#include "conversion/records/RecordLayout.h"

#include <algorithm>
#include <utility>

TRecordLayout::TRecordLayout(std::vector<TRecordColumn> columns)
    : Columns_(std::move(columns))
{
    Keys_.Id = ColumnOf(TRecordValue::Id).value_or(0);
    Keys_.Url = ColumnOf(TRecordValue::Url).value_or(0);
}

const TRecordLayout& TRecordLayout::Standard()
{
    static const TRecordLayout standard([] {
        using enum TRecordValue;
        std::vector<TRecordColumn> columns = { { Id, {} }, { Title, {} }, { Url, {} }, { Date, {} },
            { Category, {} }, { {}, "" }, { Description, {} }, { {}, "" }, { ContactName, {} },
            { ContactEmail, {} } };
        for (const char* text : { "0", "No", "No", "0", "0", "Yes", "", "No" })
            columns.push_back({ {}, text });
        return columns;
    }());
    return standard;
}

std::optional<size_t> TRecordLayout::ColumnOf(TRecordValue value) const
{
    auto column = std::find_if(Columns_.begin(), Columns_.end(), [value](const TRecordColumn& c) { return c.Value == value; });
    if (column == Columns_.end())
        return std::nullopt;
    return column - Columns_.begin();
}

std::string_view OwnOrRuns(std::string_view linksOwn, const std::string& runs)
{
    return linksOwn.empty() ? std::string_view(runs) : linksOwn;
}

std::string_view TextOf(const TRecordColumn& column, std::string_view id, const TLinkText& link,
    const TRecordValues& values)
{
    if (!column.Value)
        return column.Text;
    switch (*column.Value) {
    case TRecordValue::Id:
        return id;
    case TRecordValue::Title:
        return link.Title;
    case TRecordValue::Url:
        return link.Url;
    case TRecordValue::Date:
        return OwnOrRuns(link.Date, values.EntryDate);
    case TRecordValue::Category:
        return OwnOrRuns(link.Category, values.Category);
    case TRecordValue::Description:
        return link.Description;
    case TRecordValue::ContactName:
        return values.ContactName;
    case TRecordValue::ContactEmail:
        return values.ContactEmail;
    }
    return {};
}

std::string_view FieldAt(std::string_view line, size_t column)
{
    for (size_t field = 0; field < column; ++field) {
        size_t separator = line.find('|');
        if (separator == std::string_view::npos)
            return {};
        line.remove_prefix(separator + 1);
    }
    return line.substr(0, line.find('|'));
}
