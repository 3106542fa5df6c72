#include "conversion/RecordLineFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

enum class TEscapes {
    PipesOnly, // for values known to hold no LF and no CR
    All,
};

// Where the next `byte` lies in [from, end), or end.
const char* Find(const char* from, const char* end, char byte)
{
    const void* found = std::memchr(from, byte, end - from);
    return found ? static_cast<const char*>(found) : end;
}

// Whether the line, ended by its one LF, holds another LF or a CR.
bool HoldsLineBreakInside(std::string_view line)
{
    return std::memchr(line.data(), '\r', line.size()) || line.find('\n') != line.size() - 1;
}


void AppendPipesEscaped(std::string& out, std::string_view value)
{
    for (size_t pipe = value.find('|'); pipe != std::string_view::npos; pipe = value.find('|')) {
        out.append(value.substr(0, pipe));
        out += "~~";
        value.remove_prefix(pipe + 1);
    }
    out.append(value);
}

void AppendValue(std::string& out, std::string_view value, TEscapes escapes)
{
    if (escapes == TEscapes::PipesOnly)
        AppendPipesEscaped(out, value);
    else
        AppendEscaped(out, value);
}

// "number|title|url" + afterUrl + "description" + afterDescription.
void AppendLine(std::string& out, int32_t number, const TLinkRecord& record, std::string_view afterUrl,
    std::string_view afterDescription, TEscapes escapes)
{
    char digits[16];
    char* digitsEnd = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, digitsEnd - digits);
    out += '|';
    AppendValue(out, record.Title, escapes);
    out += '|';
    AppendValue(out, record.Url, escapes);
    out += afterUrl;
    AppendValue(out, record.Description, escapes);
    out += afterDescription;
}

}

TRecordLineFormat::TRecordLineFormat(const TRunSettings& settings)
    : Settings_ { {}, {}, settings.EntryDate, settings.Category, settings.ContactName, settings.ContactEmail }
{
    AfterUrl_ = "|";
    AppendEscaped(AfterUrl_, settings.EntryDate);
    AfterUrl_ += '|';
    AppendEscaped(AfterUrl_, settings.Category);
    AfterUrl_ += "||";

    AfterDescription_ = "||";
    AppendEscaped(AfterDescription_, settings.ContactName);
    AfterDescription_ += '|';
    AppendEscaped(AfterDescription_, settings.ContactEmail);
    AfterDescription_ += "|0|No|No|0|0|Yes||No\n";
}

bool TRecordLineFormat::IsFor(const TRunSettings& settings) const
{
    return settings.EntryDate == Settings_.EntryDate && settings.Category == Settings_.Category
        && settings.ContactName == Settings_.ContactName && settings.ContactEmail == Settings_.ContactEmail;
}

void TRecordLineFormat::Append(std::string& out, int32_t number, const TLinkRecord& record) const
{
    // A link's values seldom hold a line break or CR: the line is built with
    // "|" escaped only, then searched once as a whole, and built again with
    // every escape when a value held one.
    size_t lineStart = out.size();
    AppendLine(out, number, record, AfterUrl_, AfterDescription_, TEscapes::PipesOnly);
    if (HoldsLineBreakInside(std::string_view(out).substr(lineStart))) {
        out.resize(lineStart);
        AppendLine(out, number, record, AfterUrl_, AfterDescription_, TEscapes::All);
    }
}

std::string FormatRecordLine(int32_t number, const TLinkRecord& record, const TRunSettings& settings)
{
    std::string line;
    TRecordLineFormat(settings).Append(line, number, record);
    return line;
}

void AppendEscaped(std::string& out, std::string_view value)
{
    // Few values hold any of the three bytes, and memchr is vectorised: a
    // search for each costs less than one look at every byte. Each next
    // place is searched again only once it has been passed, so a value full
    // of escapes still takes linear time.
    const char* at = value.data();
    const char* end = at + value.size();
    const char* nextPipe = Find(at, end, '|');
    const char* nextLineFeed = Find(at, end, '\n');
    const char* nextReturn = Find(at, end, '\r');
    for (;;) {
        const char* next = std::min({ nextPipe, nextLineFeed, nextReturn });
        out.append(at, next - at);
        if (next == end)
            return;
        if (next == nextPipe) {
            out += "~~";
            nextPipe = Find(next + 1, end, '|');
        } else if (next == nextLineFeed) {
            out += "``";
            nextLineFeed = Find(next + 1, end, '\n');
        } else {
            nextReturn = Find(next + 1, end, '\r');
        }
        at = next + 1;
    }
}
