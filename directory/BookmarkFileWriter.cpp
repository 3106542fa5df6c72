#include "directory/BookmarkFileWriter.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr size_t FlushBytes = 256 * 1024;

// The bytes AppendHtmlText changes, looked up a byte at a time.
constexpr std::array<bool, 256> ChangedInText = [] {
    std::array<bool, 256> changed {};
    for (unsigned char byte : { '<', '>', '&', '\r', '\n' })
        changed[byte] = true;
    return changed;
}();

bool IsAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The names that HTML takes as references in text without their ";"
// ("&copy 2020" shows "© 2020"), in byte order.
constexpr std::string_view LegacyNames[] = { "AElig", "AMP", "Aacute", "Acirc", "Agrave", "Aring", "Atilde", "Auml",
    "COPY", "Ccedil", "ETH", "Eacute", "Ecirc", "Egrave", "Euml", "GT", "Iacute", "Icirc", "Igrave", "Iuml", "LT",
    "Ntilde", "Oacute", "Ocirc", "Ograve", "Oslash", "Otilde", "Ouml", "QUOT", "REG", "THORN", "Uacute", "Ucirc",
    "Ugrave", "Uuml", "Yacute", "aacute", "acirc", "acute", "aelig", "agrave", "amp", "aring", "atilde", "auml",
    "brvbar", "ccedil", "cedil", "cent", "copy", "curren", "deg", "divide", "eacute", "ecirc", "egrave", "eth", "euml",
    "frac12", "frac14", "frac34", "gt", "iacute", "icirc", "iexcl", "igrave", "iquest", "iuml", "laquo", "lt", "macr",
    "micro", "middot", "nbsp", "not", "ntilde", "oacute", "ocirc", "ograve", "ordf", "ordm", "oslash", "otilde", "ouml",
    "para", "plusmn", "pound", "quot", "raquo", "reg", "sect", "shy", "sup1", "sup2", "sup3", "szlig", "thorn", "times",
    "uacute", "ucirc", "ugrave", "uml", "uuml", "yacute", "yen", "yuml" };

bool IsDigit(char c, bool hexadecimal)
{
    return (c >= '0' && c <= '9') || (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Whether `text`, from its "&", begins a character reference as a browser
// reads one in text: "&name;", a number ("&#39", "&#x1F") with its ";" or
// without, or a name HTML takes without its ";". Such an "&" is shown as
// the directory's page shows it, where "&amp;" would show the reference as
// written.
bool BeginsReference(std::string_view text)
{
    size_t at = 1;
    if (at < text.size() && text[at] == '#') {
        ++at;
        bool hexadecimal = at < text.size() && (text[at] == 'x' || text[at] == 'X');
        if (hexadecimal)
            ++at;
        return at < text.size() && IsDigit(text[at], hexadecimal);
    }
    size_t first = at;
    while (at < text.size() && IsAlphanumeric(text[at]) && at - first < 32)
        ++at;
    if (at > first && at < text.size() && text[at] == ';')
        return true;
    std::string_view name = text.substr(first, at - first);
    return std::any_of(std::begin(LegacyNames), std::end(LegacyNames),
        [name](std::string_view legacy) { return name.starts_with(legacy); });
}

// An address as an attribute value: a double quote as %22, which ends no
// attribute and means the same in an address, and "&", "<" and ">" as
// references.
void AppendAttributeText(std::string& written, std::string_view url)
{
    if (std::none_of(url.begin(), url.end(), [](char c) { return c == '"' || c == '&' || c == '<' || c == '>'; })) {
        written += url;
        return;
    }
    for (char c : url) {
        switch (c) {
        case '"':
            written += "%22";
            break;
        case '&':
            written += "&amp;";
            break;
        case '<':
            written += "&lt;";
            break;
        case '>':
            written += "&gt;";
            break;
        default:
            written += c;
        }
    }
}

// The names of a folder path.
std::vector<std::string_view> NamesOf(std::string_view path)
{
    std::vector<std::string_view> names;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        if (!name.empty())
            names.push_back(name);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return names;
}

// A value as HTML text (see AddLink).
void AppendHtmlText(std::string& written, std::string_view value)
{
    // Most values hold none of the bytes that change.
    if (std::none_of(value.begin(), value.end(), [](char c) { return ChangedInText[static_cast<unsigned char>(c)]; })) {
        written += value;
        return;
    }
    for (size_t at = 0; at < value.size(); ++at) {
        char c = value[at];
        if (c == '<')
            written += "&lt;";
        else if (c == '>')
            written += "&gt;";
        else if (c == '&' && !BeginsReference(value.substr(at)))
            written += "&amp;";
        else if (c == '\r' || c == '\n')
            written += ' ';
        else
            written += c;
    }
}

}

TBookmarkFileWriter::TBookmarkFileWriter(TOutput output, std::string_view charset)
    : Output_(std::move(output))
{
    Buffer_ = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
              "<!-- This is an automatically generated file.\n"
              "     It will be read and overwritten.\n"
              "     DO NOT EDIT! -->\n"
              "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=";
    Buffer_ += charset;
    Buffer_ += "\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
    Buffer_ += "    <DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">";
    Buffer_ += RootFolder;
    Buffer_ += "</H3>\n    <DL><p>\n";
}

void TBookmarkFileWriter::Indent()
{
    Buffer_.append(4 * (Open_.size() + 2), ' ');
}

void TBookmarkFileWriter::EnterFolder(std::string_view path)
{
    // The links of a folder come one after the other, each entering it.
    if (path == Entered_)
        return;
    Entered_.assign(path);
    std::vector<std::string_view> names = NamesOf(path);
    size_t kept = 0;
    while (kept < Open_.size() && kept < names.size() && Open_[kept] == names[kept])
        ++kept;
    while (Open_.size() > kept) {
        Open_.pop_back();
        Indent();
        Buffer_ += "</DL><p>\n";
    }
    for (size_t i = kept; i < names.size(); ++i) {
        Indent();
        Buffer_ += "<DT><H3>";
        AppendHtmlText(Buffer_, names[i]);
        Buffer_ += "</H3>\n";
        Indent();
        Buffer_ += "<DL><p>\n";
        Open_.emplace_back(names[i]);
    }
}

void TBookmarkFileWriter::AddLink(
    std::string_view url, std::string_view title, std::string_view description, std::optional<int64_t> addedAt)
{
    using namespace std::string_view_literals;
    Indent();
    Buffer_ += "<DT><A HREF=\""sv;
    AppendAttributeText(Buffer_, url);
    if (addedAt) {
        char digits[24];
        auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), *addedAt);
        (void)error;
        Buffer_ += "\" ADD_DATE=\""sv;
        Buffer_.append(digits, end);
    }
    Buffer_ += "\">"sv;
    AppendHtmlText(Buffer_, title);
    Buffer_ += "</A>\n"sv;
    if (!description.empty()) {
        Indent();
        Buffer_ += "<DD>"sv;
        AppendHtmlText(Buffer_, description);
        Buffer_ += '\n';
    }
    if (Buffer_.size() >= FlushBytes)
        Flush();
}

void TBookmarkFileWriter::Finish()
{
    EnterFolder({});
    Buffer_ += "    </DL><p>\n</DL><p>\n";
    Flush();
}

void TBookmarkFileWriter::Flush()
{
    Output_(Buffer_);
    Buffer_.clear();
}
