#include "cli/CommandLine.h"

#include "conversion/records/LinksDbWriter.h"
#include "conversion/run/RunDefaults.h"
#include "directory/DirectoryDate.h"
#include "platform/SystemFileSystem.h"
#include "platform/SystemText.h"
#include "platform/Translation.h"

#include <array>
#include <functional>
#include <set>

namespace {

// One of the run's defaults, the default of an option.
using TDefaultText = std::string_view TRunDefaults::*;

// For the help, which people only read: characters of a default that the
// code page lacks are shown as its stand-ins there, and refused only where
// the default becomes a value.
std::string ShownDefault(TDefaultText text)
{
    return SystemTextFromUtf8(RunDefaults().*text, TMissingCharacter::Replace);
}

// An argument quoted in a message.
std::string Shown(std::string_view argument)
{
    // Replaces rather than refuses, as a message about a bad argument must not itself fail on one
    // of its characters.
    return SystemTextFromUtf8(argument, TMissingCharacter::Replace);
}

std::string CannotHold(const EUnrepresentableText& failure)
{
    // A part of a sentence, put after its subject: with code page 949, "the INPUT name" goes on as
    // "holds characters that the system's code page 949 cannot hold".
    return Substitute(
        _("holds characters that the system's code page %1 cannot hold"), { std::to_string(failure.CodePage()) });
}

// One row of the option table. Apply receives the converted value, or an empty string where
// TakesValue is false. TParser tells rows apart by address, so pass on references or pointers to
// the table's rows and not copies.
struct TOption {
    char ShortName; // 0 for none
    std::string_view LongName;
    bool TakesValue;
    TDefaultText Default; // the run's default that a conversion writes when not given; nullptr for none
    std::function<void(TCommandLine&, std::string)> Apply;
};

// The match is exact, so "CRLF" is refused. The EUsageError passes through Give unchanged, as that
// catches only EUnrepresentableText.
TLineEnd ParseLineEnd(const std::string& value)
{
    if (value == "crlf")
        return TLineEnd::CrLf;
    if (value == "lf")
        return TLineEnd::Lf;
    throw EUsageError(Substitute(_("option '--line-end' takes crlf or lf, not '%1'"), { Shown(value) }));
}

// "auto" becomes Recognized, a value of its own, so the choice between the two formats is left
// open here.
TInputFormat ParseInputFormat(const std::string& value)
{
    if (value == "list")
        return TInputFormat::LinkList;
    if (value == "bookmarks")
        return TInputFormat::BookmarkFile;
    if (value == "auto")
        return TInputFormat::Recognized;
    throw EUsageError(Substitute(_("option '--from' takes list, bookmarks or auto, not '%1'"), { Shown(value) }));
}

// More threads than this only wait for each other's turn at the list.
constexpr size_t MostJobs = 1024;

size_t ParseJobs(const std::string& value)
{
    size_t jobs = 0;
    bool digits = !value.empty() && value.size() <= 4;
    for (char c : value) {
        digits = digits && c >= '0' && c <= '9';
        jobs = jobs * 10 + static_cast<size_t>(c - '0');
    }
    if (!digits || jobs < 1 || jobs > MostJobs)
        throw EUsageError(Substitute(_("option '--jobs' takes a number of threads from 1 to %1, not '%2'"),
            { std::to_string(MostJobs), Shown(value) }));
    return jobs;
}

// NAME=VALUE split at the last "=", as a name may hold one and a value
// does not; both must be there. `form` is the message, of the value given.
std::pair<std::string, std::string> ParseAssignment(const std::string& value, const char* form)
{
    // For "Program Name=Title" the "=" is at 12 of 18 characters, which gives "Program Name" and
    // "Title". "=Title" fails on the second test and "Title=" on the last, where 5 + 1 is its
    // size.
    size_t equals = value.rfind('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == value.size())
        throw EUsageError(Substitute(form, { Shown(value) }));
    return { value.substr(0, equals), value.substr(equals + 1) };
}

// NAME=TEXT, split at the first "=": a text may hold one.
std::pair<std::string, std::string> ParseColumnText(const std::string& value)
{
    // Here an empty text is accepted: "Status=" gives "Status" and an empty text. With "Note=a=b"
    // the text is "a=b".
    size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0)
        throw EUsageError(
            Substitute(_("option '--value' takes NAME=TEXT, as 'Status=New', not '%1'"), { Shown(value) }));
    return { value.substr(0, equals), value.substr(equals + 1) };
}

const std::array<TOption, 28>& Options()
{
    static const std::array<TOption, 28> options { {
        { 'n', "start", true, nullptr, [](TCommandLine& c, std::string v) { c.StartNumber = std::move(v); } },
        { 'd', "date", true, &TRunDefaults::EntryDate,
            [](TCommandLine& c, std::string v) {
                c.EntryDate = std::move(v);
                c.DateGiven = true;
            } },
        { 'c', "category", true, &TRunDefaults::Category,
            [](TCommandLine& c, std::string v) { c.Category = std::move(v); } },
        { 0, "name", true, &TRunDefaults::ContactName,
            [](TCommandLine& c, std::string v) { c.ContactName = std::move(v); } },
        { 0, "email", true, &TRunDefaults::ContactEmail,
            [](TCommandLine& c, std::string v) { c.ContactEmail = std::move(v); } },
        { 0, "db", true, nullptr,
            [](TCommandLine& c, std::string v) {
                c.LinksDbPath = std::move(v);
                c.LinksDbGiven = true;
            } },
        { 0, "line-end", true, nullptr, [](TCommandLine& c, std::string v) { c.LineEnd = ParseLineEnd(v); } },
        { 0, "from", true, nullptr,
            [](TCommandLine& c, std::string v) { c.InputFormat = ParseInputFormat(v); } },
        { 0, "site", true, nullptr, [](TCommandLine& c, std::string v) { c.SiteFolder = std::move(v); } },
        { 0, "skip-duplicates", false, nullptr, [](TCommandLine& c, std::string) { c.SkipDuplicates = true; } },
        { 0, "skip-invalid", false, nullptr, [](TCommandLine& c, std::string) { c.SkipInvalid = true; } },
        { 0, "shorten", false, nullptr, [](TCommandLine& c, std::string) { c.Shorten = true; } },
        { 0, "id-file", true, nullptr, [](TCommandLine& c, std::string v) { c.IdFilePath = std::move(v); } },
        { 0, "categories", true, nullptr, [](TCommandLine& c, std::string v) { c.CategoriesPath = std::move(v); } },
        { 0, "encoding", true, nullptr, [](TCommandLine& c, std::string v) { c.DbEncoding = std::move(v); } },
        { 0, "input-encoding", true, nullptr, [](TCommandLine& c, std::string v) { c.InputEncoding = std::move(v); } },
        { 0, "build-wait", true, nullptr, [](TCommandLine& c, std::string v) { c.BuildWait = std::move(v); } },
        { 0, "column", true, nullptr,
            [](TCommandLine& c, std::string v) {
                c.ColumnMappings.push_back(
                    ParseAssignment(v, _("option '--column' takes NAME=VALUE, as 'Program Name=Title', not '%1'")));
            } },
        { 0, "value", true, nullptr,
            [](TCommandLine& c, std::string v) { c.ColumnTexts.push_back(ParseColumnText(v)); } },
        { 0, "folder-category", false, nullptr, [](TCommandLine& c, std::string) { c.FolderCategories = true; } },
        { 0, "map-folder", true, nullptr,
            [](TCommandLine& c, std::string v) {
                c.FolderMappings.push_back(ParseAssignment(v,
                    _("option '--map-folder' takes PATH=CATEGORY, as 'Bookmarks bar/Linux=Computers/Linux', "
                      "not '%1'")));
            } },
        { 0, "folder-spaces-as-underscores", false, nullptr,
            [](TCommandLine& c, std::string) { c.FolderSpacesAsUnderscores = true; } },
        { 0, "root-folder", true, nullptr,
            [](TCommandLine& c, std::string v) { c.RootFolders.push_back(std::move(v)); } },
        { 0, "check", false, nullptr, [](TCommandLine& c, std::string) { c.Action = TCommandAction::Check; } },
        { 'q', "quiet", false, nullptr, [](TCommandLine& c, std::string) { c.Quiet = true; } },
        { 'j', "jobs", true, nullptr, [](TCommandLine& c, std::string v) { c.Jobs = ParseJobs(v); } },
        { 'h', "help", false, nullptr, [](TCommandLine& c, std::string) { c.Action = TCommandAction::ShowHelp; } },
        { 0, "version", false, nullptr, [](TCommandLine& c, std::string) { c.Action = TCommandAction::ShowVersion; } },
    } };
    return options;
}

// Takes the name without its dashes and wants it whole: "cat" does not find "category". nullptr
// stands for an unknown option.
const TOption* FindLong(std::string_view name)
{
    for (const TOption& option : Options()) {
        if (option.LongName == name)
            return &option;
    }
    return nullptr;
}

const TOption* FindShort(char name)
{
    for (const TOption& option : Options()) {
        // 0 marks an option without a short name and must not match as a letter.
        if (option.ShortName != 0 && option.ShortName == name)
            return &option;
    }
    return nullptr;
}

std::string LongName(const TOption& option)
{
    return "--" + std::string(option.LongName);
}

class TParser {
public:
    explicit TParser(const std::vector<std::string>& arguments)
        : Arguments_(arguments)
    {
    }

    TCommandLine Parse()
    {
        TCommandLine line;
        line.LinksDbPath = std::string(DefaultLinksDbPath);

        std::vector<std::string> inputs;
        bool optionsEnded = false;
        while (Next_ < Arguments_.size()) {
            const std::string& argument = Arguments_[Next_++];
            if (optionsEnded || argument == "-" || !argument.starts_with('-'))
                inputs.push_back(argument);
            else if (argument == "--")
                optionsEnded = true;
            else if (argument.starts_with("--"))
                ParseLong(line, argument);
            else
                ParseShortCluster(line, argument);
        }
        if (line.Action == TCommandAction::ShowHelp || line.Action == TCommandAction::ShowVersion)
            return line;
        if (inputs.empty())
            throw EUsageError(_("no INPUT given"));
        if (inputs.size() > 1)
            throw EUsageError(Substitute(_("more than one INPUT given: '%1'"), { Shown(inputs[1]) }));
        try {
            line.InputPath = SystemTextFromUtf8(inputs.front(), TMissingCharacter::Refuse);
        } catch (const EUnrepresentableText& failure) {
            throw EUsageError(Substitute(_("the INPUT name %1"), { CannotHold(failure) }));
        }
        if (!line.SiteFolder
            && (line.SkipDuplicates || line.SkipInvalid || line.Shorten || line.IdFilePath || line.CategoriesPath || !line.ColumnMappings.empty()
                || !line.ColumnTexts.empty() || line.DbEncoding || line.InputEncoding || line.BuildWait
                || line.FolderCategories || line.FolderSpacesAsUnderscores || !line.FolderMappings.empty()
                || !line.RootFolders.empty()))
            throw EUsageError(_("--skip-duplicates, --skip-invalid, --shorten, --id-file, --categories, --column, "
                                "--value, --encoding, --input-encoding, --build-wait, --folder-category, "
                                "--folder-spaces-as-underscores, --map-folder and --root-folder need --site"));
        if (line.Action == TCommandAction::Convert && !line.StartNumber && !line.SiteFolder)
            throw EUsageError(_("no start number given (--start N, or --start next)"));
        // Only a conversion writes the defaults, so only it may fail on one.
        if (line.Action == TCommandAction::Convert || line.SiteFolder)
            ApplyDefaults(line);
        return line;
    }

private:
    // Takes the next argument whatever it looks like, so "--start -5" gives the value "-5" and
    // "--category --quiet" the category "--quiet".
    std::string TakeValue(std::string_view optionName)
    {
        if (Next_ >= Arguments_.size())
            throw EUsageError(Substitute(_("option '%1' needs a value"), { optionName }));
        return Arguments_[Next_++];
    }

    void Give(TCommandLine& line, const TOption& option, const std::string& value)
    {
        // Noted for ApplyDefaults, which must not write a default over this option.
        Given_.insert(&option);
        if (!option.TakesValue) {
            option.Apply(line, {});
            return;
        }
        try {
            // Each value given passes through here, so what Apply receives is in the system's code
            // page. The catch adds the option's name, which the conversion does not know.
            option.Apply(line, SystemTextFromUtf8(value, TMissingCharacter::Refuse));
        } catch (const EUnrepresentableText& failure) {
            throw EUsageError(Substitute(_("option '%1': the value %2"), { LongName(option), CannotHold(failure) }));
        }
    }

    // A directory has dates of its own and pages only for its categories.
    bool TakesDefault(const TCommandLine& line, const TOption& option) const
    {
        if (!option.Default || Given_.contains(&option))
            return false;
        // The pointers to members are compared, not the texts. With --site just the contact name
        // and e-mail take their defaults; a missing category stays missing, and ApplyDefaults sets
        // the date itself.
        bool ownToTheDirectory = option.Default == &TRunDefaults::EntryDate || option.Default == &TRunDefaults::Category;
        return !line.SiteFolder || !ownToTheDirectory;
    }

    void ApplyDefaults(TCommandLine& line) const
    {
        for (const TOption& option : Options()) {
            if (!TakesDefault(line, option))
                continue;
            try {
                option.Apply(line, SystemTextFromUtf8(RunDefaults().*option.Default, TMissingCharacter::Refuse));
            } catch (const EUnrepresentableText& failure) {
                throw EUsageError(Substitute(_("the default of '%1' %2; give '%1' a value it can hold"),
                    { LongName(option), CannotHold(failure) }));
            }
        }
    }

    void ParseLong(TCommandLine& line, const std::string& argument)
    {
        size_t equals = argument.find('=');
        // For "--date=x" the "=" is at 6, so the name is the 4 characters from 2 on. The first "="
        // counts: "--column=Program Name=Title" leaves "Program Name=Title" as the value.
        std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const TOption* option = FindLong(name);
        if (!option)
            throw EUsageError(Substitute(_("unknown option '%1'"), { "--" + Shown(name) }));
        if (!option->TakesValue && equals != std::string::npos)
            throw EUsageError(Substitute(_("option '%1' takes no value"), { "--" + name }));
        std::string value;
        // "--name=" gives an empty value and takes nothing more; without the "=" the next argument
        // is the value.
        if (option->TakesValue)
            value = equals != std::string::npos ? argument.substr(equals + 1) : TakeValue("--" + name);
        Give(line, *option, value);
    }

    // Reads letters until one takes a value: in "-qn41" q is applied and n takes "41", while "-n"
    // alone takes the next argument. The value uses up the rest of the cluster, so the method
    // returns after it; "-nq" gives n the value "q".
    void ParseShortCluster(TCommandLine& line, const std::string& argument)
    {
        for (size_t i = 1; i < argument.size(); ++i) {
            const TOption* option = FindShort(argument[i]);
            if (!option)
                throw EUsageError(Substitute(_("unknown option '%1'"), { "-" + Shown(argument.substr(i, 1)) }));
            if (!option->TakesValue) {
                Give(line, *option, {});
                continue;
            }
            bool valueFollows = i + 1 < argument.size();
            Give(line, *option, valueFollows ? argument.substr(i + 1) : TakeValue("-" + std::string(1, argument[i])));
            return;
        }
    }

    const std::vector<std::string>& Arguments_;
    size_t Next_ = 0;
    std::set<const TOption*> Given_;
};

}

// The list must not begin with the program's name, as reading starts at its first entry and would
// take the name for an INPUT. A parser is made for each call, so nothing remains from an earlier
// one.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    return TParser(arguments).Parse();
}

std::string HelpText()
{
    auto option = [](const char* line, TDefaultText text) {
        return Substitute(line, { Substitute(_("(default \"%1\")"), { ShownDefault(text) }) });
    };
    std::string text = _("Usage: quorvane-convert [OPTIONS] INPUT\n"
                         "Appends one LINKS 2.5 record per link of an HTML link list to links.db.\n"
                         "\n"
                         "  -n, --start N        the number before the first new record: decimal (41, -5,\n"
                         "                       +41, leading spaces allowed) or hexadecimal after $, x, X,\n"
                         "                       0x or 0X ($29); or 'next' for the largest record number\n"
                         "                       in the links.db (0 when it has none), other converters\n"
                         "                       waiting meanwhile. Required to convert.\n");
    text += option(_("  -d, --date TEXT      entry date %1\n"), &TRunDefaults::EntryDate);
    text += option(_("  -c, --category TEXT  category %1\n"), &TRunDefaults::Category);
    text += option(_("      --name TEXT      contact name %1\n"), &TRunDefaults::ContactName);
    text += option(_("      --email TEXT     contact e-mail %1\n"), &TRunDefaults::ContactEmail);
    text += _("      --db PATH        the links.db to append to (default: links.db in the\n"
            "                       current directory, or the directory's with --site)\n"
            "      --line-end crlf|lf  how links.db's lines end (default crlf; with --site,\n"
            "                       as links.db's last line, or the host's for a new one)\n"
            "      --from list|bookmarks|auto\n"
            "                       what INPUT is: a link list, a browser's bookmark file\n"
            "                       exported as HTML, or either, as its first line shows\n"
            "                       (default auto)\n");
    text += _("      --site DIR       import into a live LINKS directory: DIR is its data\n"
            "                       folder or the admin folder holding it as data/. Ids go\n"
            "                       on after the largest of linksid.txt, links.db and\n"
            "                       validate.db, and linksid.txt is updated; the date must\n"
            "                       be a real d-Mon-yyyy (default today), the category one\n"
            "                       of categories.db (required); a duplicate address, a\n"
            "                       colliding id or any malformed pair writes nothing\n"
            "      --skip-duplicates  with --site: leave out and list the links already in\n"
            "                       the directory instead of refusing the list\n"
            "      --skip-invalid   with --site: leave out and list the links that break a\n"
            "                       rule of links.def instead of refusing the list\n"
            "      --shorten        with --site: cut a title or description longer than its\n"
            "                       column at a character's end and mark it \"...\"\n"
            "      --id-file PATH, --categories PATH\n"
            "                       with --site: these files instead of the directory's\n"
            "      --encoding ENC   with --site: links.db's encoding, cp949 or utf-8 (default:\n"
            "                       as its bytes show, else the list's); the values given\n"
            "                       here are converted into it\n"
            "      --input-encoding ENC  with --site: the list's encoding, its values then\n"
            "                       converted (without it they must be valid in links.db's)\n"
            "      --build-wait SECONDS  with --site: how long to wait for the directory's page\n"
            "                       build (links.db.bak there) before failing (default 600)\n"
            "      --column NAME=VALUE  with --site: links.def's column NAME takes VALUE, one\n"
            "                       of ID, Title, URL, Date, Category, Description, Contact\n"
            "                       Name, Contact Email (records follow links.def's columns\n"
            "                       and must pass its rules)\n"
            "      --value NAME=TEXT  with --site: links.def's column NAME takes TEXT in every\n"
            "                       record (for a column with no default that may not be blank)\n"
            "      --folder-category  with --site and a bookmark file: each link's category\n"
            "                       is its folder path below the browser's root folders,\n"
            "                       joined with / (Computers/Linux); a link directly in a\n"
            "                       root folder takes --category\n"
            "      --folder-spaces-as-underscores  with --folder-category: the spaces of a\n"
            "                       folder path are _ in its category, as the directory\n"
            "                       spells them (Mozilla Firefox: Mozilla_Firefox)\n"
            "      --map-folder PATH=CATEGORY  with --site: the links in the folder PATH and\n"
            "                       below it take CATEGORY (repeatable, the longest PATH\n"
            "                       wins). With --site a bookmark's date is the day it was\n"
            "                       added unless --date is given\n"
            "      --root-folder NAME  with --site: a first-level folder NAME is a root\n"
            "                       folder like the browser's own (repeatable)\n");
    text += _("  -j, --jobs N         convert or check a long list on N threads at once\n"
            "                       (default: as many as the processors this process may\n"
            "                       use); 1 reads it one link at a time\n");
    text += _("      --check          read and check the whole list, report every malformed\n"
            "                       pair, and the bookmarks left out, and write nothing;\n"
            "                       needs no --start\n"
            "  -q, --quiet          do not print the log lines\n"
            "  -h, --help           show this help and exit\n"
            "      --version        show the version and exit\n");
    text += _("\n"
            "INPUT is the link list, or - for standard input. Each link takes two lines,\n"
            "an anchor line and a description line; nothing follows the last one:\n"
            "  <a href=http://www.example.com/><b>Example Site</b></a>\n"
            "  A line about the site.<br>\n"
            "Of a bookmark file every http and https bookmark is a link, its title and\n"
            "description as the browser shows them; other bookmarks and separators are\n"
            "left out.\n"
            "\n"
            "Standard output gets the address, title and description of every link, one\n"
            "line each; standard error a summary, or INPUT:LINE: and what was wrong.\n"
            "\n"
            "Exit status: 0 converted (or checked) without fault, also when only the log\n"
            "could not be written (every record is in: do not run it again); 1 the\n"
            "conversion failed, after the records it names, or the check found a\n"
            "malformed pair; 2 the command line was wrong.\n"
            "\n"
            "Examples:\n"
            "  quorvane-convert --start next --category News links.html\n"
            "  quorvane-convert --site /srv/links/admin --category Computers/Internet links.html\n");
    return text;
}
