#pragma once

// The columns of a links.db record and what each holds: a value of the run
// (the record's number, a link's address, title or description, or one of
// the four values typed for the whole run) or a fixed text. The LINKS 2.5
// record is one layout; a directory's links.def gives another. Written
// once, read by the writer, which compiles its line from it, and by every
// reader of a record file, which finds the id and the address through it.

#include "conversion/base/Conversion.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TRecordValue { Id, Title, Url, Date, Category, Description, ContactName, ContactEmail };

struct TRecordColumn {
    // What the column takes; empty: Text in every record.
    std::optional<TRecordValue> Value;
    std::string Text;
};

// Which of a record's fields hold the id and the address, from 0: what a
// reader of a record file needs of the layout.
struct TRecordColumns {
    size_t Id = 0;
    size_t Url = 2;
};

class TRecordLayout {
public:
    // Columns that take no id or no address are a layout no reader can use:
    // the caller refuses them first.
    explicit TRecordLayout(std::vector<TRecordColumn> columns);

    // The 18 fields of the LINKS 2.5 record.
    static const TRecordLayout& Standard();

    const std::vector<TRecordColumn>& Columns() const { return Columns_; }
    // The first column that takes `value`, if one does.
    std::optional<size_t> ColumnOf(TRecordValue value) const;
    TRecordColumns Keys() const { return Keys_; }

private:
    std::vector<TRecordColumn> Columns_;
    TRecordColumns Keys_;
};

// A record's category, or its date: the link's own where it has one, else
// the run's. The one place that decides it, for the writer and for the
// check of a directory's rules alike.
std::string_view OwnOrRuns(std::string_view linksOwn, const std::string& runs);

// What `column` holds in the record of `link` numbered `id` (its text), as
// it is before the record's escapes.
std::string_view TextOf(const TRecordColumn& column, std::string_view id, const TLinkText& link,
    const TRecordValues& values);

// The field `column` of a record line, counted from 0, up to its "|"; empty
// for a line with fewer fields.
std::string_view FieldAt(std::string_view line, size_t column);
