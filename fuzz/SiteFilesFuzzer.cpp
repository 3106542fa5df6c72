// The readers of a directory's other files over arbitrary bytes: the id
// file's text, links.db's records and categories.db. Whatever the bytes, an
// id file holds the number that a reading written here another way finds, or
// is refused when that reading finds none; every record is found again by
// its address's key, as a plain map of the same lines finds it; and the
// nearest categories are names of the file, no more than asked for.

#include "fuzz/FuzzCheck.h"
#include "directory/Categories.h"
#include "directory/DirectoryLinks.h"
#include "directory/IdFile.h"
#include "directory/SiteError.h"
#include "testkit/MemoryStream.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

namespace {

// The id file's number by the reference's own reading: digits, then only
// line breaks; leading zeros count for nothing; at most 63 bits.
std::optional<std::optional<int64_t>> IdFileNumber(const std::string& bytes)
{
    size_t end = bytes.find_last_not_of("\r\n");
    std::string digits = end == std::string::npos ? "" : bytes.substr(0, end + 1);
    if (digits.empty())
        return std::optional<int64_t>();
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant.size() > 19 || (significant.size() == 19 && significant > "9223372036854775807"))
        return std::nullopt;
    return std::optional<int64_t>(significant.empty() ? 0 : std::stoll(significant));
}

void CheckIdFileText(const std::string& bytes)
{
    std::optional<std::optional<int64_t>> expected = IdFileNumber(bytes);
    try {
        std::optional<int64_t> number = ParseIdFileText(bytes, "linksid.txt");
        FUZZ_CHECK(expected.has_value() && *expected == number);
    } catch (const ESiteError&) {
        FUZZ_CHECK(!expected.has_value());
    }
}

// The fields of a line split at every "|", the reference's own way.
std::vector<std::string> FieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '|'))
        fields.push_back(field);
    if (!line.empty() && line.back() == '|')
        fields.emplace_back();
    return fields;
}

bool IsId(const std::string& text)
{
    if (text.empty() || text.size() > 11)
        return false;
    size_t digits = text[0] == '-' ? 1 : 0;
    if (digits == text.size() || text.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    long long value = std::stoll(text);
    return value >= INT32_MIN && value <= INT32_MAX;
}

void CheckRecords(const std::string& bytes, TRecordColumns columns)
{
    TDirectoryLinks links(columns);
    TMemorySource source(bytes, 61);
    links.Read(source, "links.db");
    std::istringstream lines(bytes);
    std::map<std::string, int> firstId;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields = FieldsOf(line);
        if (fields.size() <= columns.Id || !IsId(fields[columns.Id]) || line.size() >= 1024 * 1024)
            continue;
        int id = std::stoi(fields[columns.Id]);
        if (fields.size() > columns.Url && !fields[columns.Url].empty())
            firstId.emplace(DecodedAsTheDirectory(fields[columns.Url]), id);
    }
    for (const auto& [address, id] : firstId) {
        std::optional<TKnownLink> found = links.Find(AddressKey(address));
        FUZZ_CHECK(found.has_value());
    }
}

void CheckCategories(const std::string& bytes)
{
    TMemorySource source(bytes, 33);
    TCategories categories = TCategories::Read(source);
    std::string query = bytes.substr(0, std::min<size_t>(bytes.size(), 40));
    std::vector<std::string> nearest = categories.Closest(query, 3);
    FUZZ_CHECK(nearest.size() <= 3 && nearest.size() <= categories.Names().size());
    for (const std::string& name : nearest)
        FUZZ_CHECK(categories.Contains(name));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckIdFileText(bytes);
    CheckRecords(bytes, {});
    CheckRecords(bytes, { .Id = 2, .Url = 0 });
    CheckCategories(bytes);
    return 0;
}
