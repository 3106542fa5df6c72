#pragma once

// The columns of a directory's records and which of an import's values goes
// to each: for a directory with links.def, the column its scripts read the
// value from, which is the one its index variable names ($db_url = 2; for
// the address, $db_key for the id, see TIndexVariable) where links.def sets
// one, and the column named after the value (ID, Title, URL, Date, Category,
// Description, Contact Name, Contact Email) where it does not; a mapping
// given by the user wins over both. Every other column takes links.def's
// default. A directory without links.def has the 18 fields of the LINKS 2.5
// record. Values are trimmed as the directory's writer trims them.

#include "conversion/base/Conversion.h"
#include "conversion/records/RecordLayout.h"
#include "directory/DirectoryLinks.h"
#include "directory/LinksDef.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// "Contact Name=Title": a column of links.def, and the value it takes.
struct TColumnMapping {
    std::string Column;
    std::string Value;
};

// "Status=New": a column of links.def, and the text it takes in every
// record, for a column that has no default and may not be blank.
struct TColumnText {
    std::string Column;
    std::string Text;
};

// A column of links.def as the file defines it, and what an import puts in
// it: one of the import's values, a text given for every record, or else
// its default.
struct TSiteColumn : TColumn {
    std::optional<TRecordValue> Takes; // empty: Text, or the default
    std::optional<std::string> Text;   // given instead of the default
};

class TSiteRecordLayout {
public:
    // The columns of links.def; throws ESiteError when a mapping or a text
    // names no column, a mapping no value, a column is given twice, or no
    // column takes the ID, the title or the address (naming all that lack).
    // A value a mapping gives to a column goes to no other.
    TSiteRecordLayout(const TLinksDef& definition, const std::vector<TColumnMapping>& mappings,
        const std::vector<TColumnText>& texts = {});
    // The LINKS 2.5 record.
    static TSiteRecordLayout Standard();

    const std::vector<TSiteColumn>& Columns() const { return Columns_; }
    // Where the id and the address stand, for every reader of the
    // directory's records.
    TRecordColumns RecordColumns() const;
    // The names of the import's values that no column takes ("Description",
    // ...): they are not written.
    std::vector<std::string> ValuesWithoutColumn() const;
    // A warning for each value whose index variable names another column
    // than the one named after the value, which then takes its default:
    // "warning: links.def:51: $db_url names column 5 ("Site URL"), not the
    // column named URL (2): ...". Translated; none without links.def.
    const std::vector<std::string>& Disagreements() const { return Disagreements_; }

    // Gives every column the default `replaced` makes of it.
    void ReplaceDefaults(const std::function<std::string(const TColumn& column)>& replaced);

    // The columns as the writer takes them: texts and defaults trimmed, a
    // "today" default taking the run's date. The link's values and the run's
    // are trimmed by the import before they reach the writer.
    TRecordLayout RecordLayout() const;

private:
    TSiteRecordLayout() = default;
    void RefuseWithoutNeededColumns(const std::string& fileName) const;

    // Whether a column takes `value`.
    bool Takes(TRecordValue value) const;

    std::vector<TSiteColumn> Columns_;
    std::vector<std::string> Disagreements_;
};
