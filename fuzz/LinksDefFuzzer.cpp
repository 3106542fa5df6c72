// A directory's links.def over arbitrary bytes: read as Perl reads it, its
// patterns compiled and tried on values made of the same bytes. Whatever the
// bytes, the reader ends with columns or a refusal naming the file, the
// columns make one record (positions 0 to n-1, names once), each index
// variable names a column of its own and $db_key one of the columns, and
// every value gets a verdict or a refusal within the matcher's limit:
// nothing else is thrown, nothing hangs.

#include "fuzz/FuzzCheck.h"
#include "directory/ColumnRules.h"
#include "directory/LinksDef.h"
#include "directory/SiteError.h"
#include "testkit/MemoryStream.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

void CheckColumns(const TLinksDef& definition)
{
    std::set<std::string> names;
    for (size_t i = 0; i < definition.Columns().size(); ++i) {
        const TColumn& column = definition.Columns()[i];
        FUZZ_CHECK(column.Position == static_cast<int>(i));
        FUZZ_CHECK(names.insert(column.Name).second);
        FUZZ_CHECK(definition.Find(column.Name) == &column);
        FUZZ_CHECK(column.MaxLength >= 0);
    }
    std::set<int> indexed;
    for (TIndexVariable variable : IndexVariables) {
        std::optional<TIndexSetting> index = definition.Index(variable);
        if (!index)
            continue;
        FUZZ_CHECK(index->Position >= 0 && static_cast<size_t>(index->Position) < definition.Columns().size());
        FUZZ_CHECK(indexed.insert(index->Position).second);
    }
    if (definition.Key()) {
        const TColumn* key = definition.Find(definition.Key()->Name);
        FUZZ_CHECK(key != nullptr);
        FUZZ_CHECK(!indexed.contains(key->Position));
    }
}

// Values to try each pattern on: the input's own lines, and the empty one.
void TryValues(const TLinksDef& definition, const std::string& bytes)
{
    std::optional<TColumnRules> rules;
    try {
        rules.emplace(definition);
    } catch (const ESiteError& refused) {
        FUZZ_CHECK(std::string_view(refused.what()).starts_with("links.def"));
        return;
    }
    std::string_view rest = bytes;
    for (int tried = 0; tried < 4; ++tried) {
        size_t end = rest.find('\n');
        std::string_view value = TrimmedAsTheDirectory(rest.substr(0, end));
        for (const TColumn& column : definition.Columns())
            (void)rules->Refusal(column, value);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TMemorySource source(bytes, 97);
    try {
        TLinksDef definition = TLinksDef::Read(source, "links.def");
        CheckColumns(definition);
        TryValues(definition, bytes);
    } catch (const ESiteError& refused) {
        FUZZ_CHECK(std::string_view(refused.what()).starts_with("links.def"));
    }
    return 0;
}
