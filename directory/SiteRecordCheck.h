#pragma once

// A directory's records as an import writes them and as the directory
// judges them: the layout of its links.def (or the LINKS 2.5 record without
// one) and, with a links.def, its rules over every value.

#include "conversion/base/Conversion.h"
#include "conversion/records/RecordLayout.h"
#include "directory/ColumnRules.h"
#include "directory/LinksDef.h"
#include "directory/SiteFiles.h"
#include "directory/SiteRecordLayout.h"
#include "directory/TextEncoding.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TSiteRecordCheck {
public:
    // Reads the admin folder's links.def when there is one, its defaults
    // taken into `dbEncoding` (a default not valid in it is taken as the
    // other encoding's and converted). Throws ESiteError for a links.def
    // that cannot be read, a mapping that names no column or value, a
    // pattern that does not compile, a default valid in neither encoding,
    // or a mapping with no links.def to map.
    TSiteRecordCheck(TFileSystem& fileSystem, const TSiteFiles& files, const std::vector<TColumnMapping>& mappings,
        const std::vector<TColumnText>& texts, TEncoding dbEncoding);

    const TSiteRecordLayout& Layout() const { return Layout_; }
    // The layout the records are written in, defaults and texts trimmed.
    const TRecordLayout& RecordLayout() const { return Written_; }

    // "column: reason" for each value of the record the directory would
    // refuse; none without a links.def.
    std::vector<std::string> Refusals(int32_t id, const TLinkText& link, const TRecordValues& values) const;
    // The fewest bytes a column that takes `value` holds; none without a
    // links.def or a length.
    std::optional<size_t> MaxLengthOf(TRecordValue value) const;

private:
    std::optional<TLinksDef> Definition_;
    TSiteRecordLayout Layout_;
    TRecordLayout Written_;
    std::optional<TColumnRules> Rules_;
};
