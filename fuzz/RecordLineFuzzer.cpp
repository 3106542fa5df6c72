// A record of arbitrary values, written as links.db receives it: the line
// always splits into exactly 18 fields, ends in one CR LF, holds no other
// line break, and its fields decode back to the values.

#include "fuzz/FuzzCheck.h"
#include "conversion/records/LinksDbWriter.h"
#include "testkit/LinkRecords.h"
#include "testkit/MemoryStream.h"
#include "testkit/RecordLine.h"

#include <array>
#include <string>
#include <vector>

namespace {

// The format's escapes as a reader of links.db undoes them.
std::string Decode(std::string_view field)
{
    std::string value;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field.substr(i, 2) == "~~") {
            value += '|';
            ++i;
        } else if (field.substr(i, 2) == "``") {
            value += '\n';
            ++i;
        } else {
            value += field[i];
        }
    }
    return value;
}

std::string WithoutCarriageReturns(std::string value)
{
    std::erase(value, '\r');
    return value;
}

// The format's escapes, written here from their rules.
std::string Encode(const std::string& value)
{
    std::string field;
    for (char c : value) {
        if (c == '|')
            field += "~~";
        else if (c == '\n')
            field += "``";
        else if (c != '\r')
            field += c;
    }
    return field;
}

// A value holding "~" or "`" of its own may not come back unchanged: the
// format has no way to tell them from its escapes.
bool RoundTrips(const std::string& value)
{
    return value.find_first_of("~`") == std::string::npos;
}

std::vector<std::string> SplitFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '|')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    int32_t number = static_cast<int32_t>(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
    std::array<std::string, 7> values;
    size_t which = 0;
    for (size_t i = 4; i < size; ++i) {
        // 0xFF separates the values so that the fuzzer can shape each.
        if (data[i] == 0xFF && which + 1 < values.size())
            ++which;
        else
            values[which] += static_cast<char>(data[i]);
    }
    TLinkRecord record { values[0], values[1], values[2] };
    TRecordValues settings { values[3], values[4], values[5], values[6] };

    std::string db;
    TLinksDbWriter writer { TRecordLineFormat(settings) };
    writer.Open(std::make_unique<TMemorySink>(db));
    writer.WriteRecord(number, record);
    writer.Close();

    FUZZ_CHECK(db.ends_with("\r\n"));
    std::string_view line(db.data(), db.size() - 2);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
    FUZZ_CHECK(FormatRecordLine(number, record, settings) == std::string(line) + "\n");

    std::vector<std::string> fields = SplitFields(line);
    FUZZ_CHECK(fields.size() == 18);
    FUZZ_CHECK(fields[0] == std::to_string(number));
    const std::array<std::pair<int, const std::string*>, 7> placed { { { 1, &record.Title }, { 2, &record.Url },
        { 3, &settings.EntryDate }, { 4, &settings.Category }, { 6, &record.Description },
        { 8, &settings.ContactName }, { 9, &settings.ContactEmail } } };
    for (auto [index, value] : placed) {
        FUZZ_CHECK(fields[index] == Encode(*value));
        if (RoundTrips(*value))
            FUZZ_CHECK(Decode(fields[index]) == WithoutCarriageReturns(*value));
    }
    const std::array<std::pair<int, std::string_view>, 10> fixed { { { 5, "" }, { 7, "" }, { 10, "0" }, { 11, "No" },
        { 12, "No" }, { 13, "0" }, { 14, "0" }, { 15, "Yes" }, { 16, "" }, { 17, "No" } } };
    for (auto [index, text] : fixed)
        FUZZ_CHECK(fields[index] == text);
    return 0;
}
