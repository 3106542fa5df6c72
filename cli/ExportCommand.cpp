#include "cli/ExportCommand.h"

#include "conversion/lines/InputSource.h"
#include "directory/DirectoryExport.h"
#include "directory/SiteError.h"
#include "directory/SiteFiles.h"
#include "directory/SiteRecordCheck.h"
#include "platform/FileError.h"
#include "platform/StandardStreams.h"
#include "platform/StopSignals.h"
#include "platform/SystemFileSystem.h"
#include "platform/SystemText.h"
#include "platform/Translation.h"
#include "platform/UnrepresentableText.h"

#include <optional>
#include <stdexcept>

namespace {

constexpr std::string_view ExportProgramName = "quorvane-export";

enum TExportStatus { ExportSucceeded = 0, ExportFailed = 1, ExportUsageFailed = 2 };

// Marks a fault in the arguments. RunExportCommand adds the hint at --help, so the text needs to
// give only the cause.
class EExportUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void Say(const TExportStreams& streams, std::string_view text)
{
    streams.WriteError(std::string(ExportProgramName) + ": " + std::string(text) + "\n");
}

// Once ParseExportLine returns, exactly one of SiteFolder and LinksDb is set, unless help or the
// version was asked for. An empty Output means standard output, and an empty DbEncoding means that
// the bytes of links.db decide.
struct TExportLine {
    std::optional<std::string> SiteFolder;
    std::optional<std::string> LinksDb;
    std::optional<std::string> Output;
    TExportFormat Format = TExportFormat::Bookmarks;
    std::optional<std::string> DbEncoding;
    std::string FileEncoding = "utf-8";
    bool Help = false;
    bool Version = false;
};

// Refuses a character the code page lacks, since a substitute in its place would name a different
// file.
std::string PathOf(const std::string& argument)
{
    try {
        return SystemTextFromUtf8(argument, TMissingCharacter::Refuse);
    } catch (const EUnrepresentableText&) {
        throw EExportUsage(Substitute(_("the path '%1' cannot be named in the system's code page"), { argument }));
    }
}

// Reads the options from left to right, a repeated one replacing its earlier value. There are no
// positional arguments: whatever is not a known option or an option's value is a usage error.
TExportLine ParseExportLine(const std::vector<std::string>& arguments)
{
    TExportLine line;
    for (size_t at = 0; at < arguments.size(); ++at) {
        std::string option = arguments[at];
        std::optional<std::string> value;
        // Only options starting with "--" are split, at the first '=': "--db=a=b" becomes "--db"
        // with the value "a=b". "-o=x" stays whole and is refused as unknown.
        if (size_t equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        // Prefers the text after '='. Otherwise it takes the next argument, even one starting with
        // '-', and moves at onto it so that the loop does not read the value as an option: for
        // "--db links.db", at goes from 0 to 1.
        auto valueOf = [&]() -> std::string {
            if (value)
                return *value;
            if (at + 1 >= arguments.size())
                throw EExportUsage(Substitute(_("option '%1' needs a value"), { option }));
            return arguments[++at];
        };
        if (option == "--site")
            line.SiteFolder = PathOf(valueOf());
        else if (option == "--db")
            line.LinksDb = PathOf(valueOf());
        else if (option == "--output" || option == "-o")
            line.Output = PathOf(valueOf());
        else if (option == "--encoding")
            line.DbEncoding = valueOf();
        else if (option == "--output-encoding")
            line.FileEncoding = valueOf();
        else if (option == "--format") {
            std::string format = valueOf();
            if (format == "bookmarks")
                line.Format = TExportFormat::Bookmarks;
            else if (format == "list")
                line.Format = TExportFormat::LinkList;
            else
                throw EExportUsage(Substitute(_("option '--format' takes bookmarks or list, not '%1'"), { format }));
        } else if (option == "--help" || option == "-h")
            line.Help = true;
        else if (option == "--version")
            line.Version = true;
        else
            throw EExportUsage(Substitute(_("unknown argument '%1'"), { option }));
    }
    // Equal results mean that both or neither were given. The test waits for the end of the loop
    // because the options may come in any order.
    if (!line.Help && !line.Version && line.SiteFolder.has_value() == line.LinksDb.has_value())
        throw EExportUsage(_("give the directory with --site DIR or a links.db with --db FILE"));
    return line;
}

// The option's name serves only the message, so that the user sees which of the two encoding
// options was wrong.
TEncoding EncodingNamedIn(const std::string& name, const char* option)
{
    if (std::optional<TEncoding> encoding = EncodingNamed(name))
        return *encoding;
    throw EExportUsage(Substitute(_("%1 takes cp949 or utf-8, not '%2'"), { option, name }));
}

// links.db's encoding as its bytes show it, where the user named none:
// ASCII reads as either; bytes valid both ways are not guessed at, as the
// import does not guess.
TEncoding SettledEncoding(TDetectedEncoding shown, const std::string& linksDb)
{
    switch (shown) {
    case TDetectedEncoding::Ascii:
    case TDetectedEncoding::Utf8:
        return TEncoding::Utf8;
    case TDetectedEncoding::Either:
        throw ESiteError(linksDb + ": "
            + _("its bytes are valid both as UTF-8 and as code page 949: name its encoding with --encoding utf-8 or "
                "--encoding cp949"));
    case TDetectedEncoding::Cp949:
    case TDetectedEncoding::Neither:
        break;
    }
    return TEncoding::Cp949;
}

// The directory's reading takes a missing links.db for an empty one, but the
// export has nothing to write without one: a links.db that does not open (it
// is missing, a folder, a FIFO) is refused with the system's reason, as the
// converter refuses its input.
void RefuseUnopenedLinksDb(TFileSystem& fileSystem, const std::string& linksDb)
{
    try {
        TInputSource::Open([&] { return fileSystem.OpenToRead(linksDb, TFileKinds::RegularOnly); });
    } catch (const ELinkConversionError& failure) {
        throw ESiteFileError(linksDb + ": " + failure.what());
    }
}

// A file the export reads, and what it is to the directory.
struct TReadFile {
    std::string Path;
    const char* Role;
};

// What the command line asks for: the files, the format and the file's
// encoding; links.db's encoding and layout are settled afterwards.
TDirectoryExport RequestOf(const TExportLine& line, TFileSystem& fileSystem, std::optional<TSiteFiles>& files,
    std::vector<TReadFile>& read)
{
    TDirectoryExport request;
    request.FileSystem = &fileSystem;
    request.Format = line.Format;
    request.FileEncoding = EncodingNamedIn(line.FileEncoding, "--output-encoding");
    if (line.SiteFolder)
        files = FindSiteFiles(fileSystem, *line.SiteFolder);
    request.LinksDb = files ? files->LinksDb : *line.LinksDb;
    RefuseUnopenedLinksDb(fileSystem, request.LinksDb);
    read.push_back({ request.LinksDb, "links.db" });
    if (files) {
        read.push_back({ files->IdFile, "linksid.txt" });
        read.push_back({ files->Validate, "validate.db" });
        read.push_back({ files->Categories, "categories.db" });
        if (files->LinksDef)
            read.push_back({ *files->LinksDef, "links.def" });
    }
    return request;
}

TRecordLayout LayoutOf(TFileSystem& fileSystem, const std::optional<TSiteFiles>& files, TEncoding dbEncoding)
{
    if (!files)
        return TRecordLayout::Standard();
    return TSiteRecordCheck(fileSystem, *files, {}, {}, dbEncoding).RecordLayout();
}

// The layout's columns as links.def gives them whatever links.db's
// encoding, which changes only its defaults: those of a links.def read as
// though links.db were UTF-8, where it can be; empty where that fails,
// which may be for the encoding alone.
std::optional<TRecordLayout> ColumnsBeforeTheEncoding(TFileSystem& fileSystem, const std::optional<TSiteFiles>& files)
{
    try {
        return LayoutOf(fileSystem, files, TEncoding::Utf8);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Written over, a file of the directory would be lost before it was read
// whole: links.db read into the file that replaces it leaves it empty.
void RefuseOutputRead(TFileSystem& fileSystem, const std::string& output, const std::vector<TReadFile>& read)
{
    std::optional<TFileIdentity> written = fileSystem.LookAtPath(output).Identity;
    if (!written)
        return;
    for (const TReadFile& file : read) {
        if (fileSystem.LookAtPath(file.Path).Identity == written)
            // TRANSLATORS: %1 the file to write, %2 a file of the directory, %3 what it is to the directory.
            throw ESiteFileError(Substitute(_("%1 (--output) is %2, the directory's %3 that the export reads: "
                                              "nothing was written"),
                { output, file.Path, file.Role }));
    }
}

// The file written: standard output as it comes, or the file named, written
// beside it and put in its place once whole, so that a failed export leaves
// the file as it was. A signal removes the half-written file.
class TExportOutput {
public:
    TExportOutput(TFileSystem& fileSystem, const TExportStreams& streams, const std::optional<std::string>& path)
        : Streams_(streams)
        , Path_(path && *path != "-" ? *path : "")
    {
        if (Path_.empty())
            return;
        try {
            StopSignals_.MakeRemovedOnStop([&] {
                File_ = fileSystem.OpenToReplace(Path_);
                return File_->NewPath();
            });
        } catch (const EFileError& failure) {
            // Named as the file the user gave: the new one beside it is not theirs.
            throw CannotBeWritten(failure);
        }
    }

    void Write(std::string_view bytes)
    {
        if (!File_) {
            if (std::string failure = Streams_.WriteOutput(bytes); !failure.empty())
                throw ESiteFileError(Substitute(_("standard output: %1"), { failure }));
            return;
        }
        try {
            File_->Write(bytes);
        } catch (const EFileError& failure) {
            throw CannotBeWritten(failure);
        }
    }
    void Close()
    {
        if (!File_)
            return;
        try {
            File_->Commit();
        } catch (const EFileError& failure) {
            throw CannotBeWritten(failure);
        }
    }
    std::string Name() const { return Path_.empty() ? _("standard output") : Path_; }

private:
    ESiteFileError CannotBeWritten(const EFileError& failure) const
    {
        return ESiteFileError(Path_ + ": " + _("cannot be written") + ": " + failure.Reason());
    }

    const TExportStreams& Streams_;
    std::string Path_;
    // Declared before the file: the file goes first, its removal with it.
    TStopSignals StopSignals_;
    std::unique_ptr<TReplacingFile> File_;
};

// links.db is read once, for its records and its encoding together, where
// its columns can be known before its encoding; otherwise, and for the list,
// which is written as links.db is read, first for its encoding alone. What
// is refused is refused in one order either way: links.db's encoding, the
// layout in it, an output the export reads, an output that cannot be made.
// Only a spool that cannot be written, found while the records are taken
// in, now comes before them where the encoding is not named.
int Export(const TExportLine& line, TFileSystem& fileSystem, const TExportStreams& streams)
{
    std::vector<TReadFile> read;
    std::optional<TSiteFiles> files;
    TDirectoryExport request = RequestOf(line, fileSystem, files, read);
    std::unique_ptr<TDirectoryExporter> exporter;
    TEncoding dbEncoding = TEncoding::Utf8;
    if (line.DbEncoding)
        dbEncoding = EncodingNamedIn(*line.DbEncoding, "--encoding");
    else if (std::optional<TRecordLayout> columns = ColumnsBeforeTheEncoding(fileSystem, files)) {
        request.Layout = *columns;
        request.DbEncoding = std::nullopt;
        exporter = std::make_unique<TDirectoryExporter>(request);
        dbEncoding = SettledEncoding(exporter->EncodingShown(), request.LinksDb);
    } else {
        TDetectedEncoding shown = TDetectedEncoding::Ascii;
        ReadSiteFile(fileSystem, request.LinksDb, [&](TByteSource& source) { shown = DetectEncodings(source); });
        dbEncoding = SettledEncoding(shown, request.LinksDb);
    }
    request.DbEncoding = dbEncoding;
    request.Layout = LayoutOf(fileSystem, files, dbEncoding);
    if (line.Output && *line.Output != "-")
        RefuseOutputRead(fileSystem, *line.Output, read);
    TExportOutput output(fileSystem, streams, line.Output);
    if (!exporter)
        exporter = std::make_unique<TDirectoryExporter>(request);
    TExportResult result = exporter->Write([&](std::string_view bytes) { output.Write(bytes); }, dbEncoding);
    exporter.reset();
    output.Close();
    for (const TSiteFinding& finding : result.LeftOut.First)
        Say(streams, finding.Text);
    int64_t more = result.LeftOut.Count - static_cast<int64_t>(result.LeftOut.First.size());
    if (more > 0)
        Say(streams, Counted(P_("and %1 more left out", "and %1 more left out", more), more));
    Say(streams, Substitute(result.LeftOut.Count == 0
            // TRANSLATORS: %1 links, %2 the links.db, %3 the file written or "standard output".
            ? P_("%1 link of %2 written to %3", "%1 links of %2 written to %3", result.LinksWritten)
            // TRANSLATORS: as the message before, %4 the links left out.
            : P_("%1 link of %2 written to %3, %4 left out", "%1 links of %2 written to %3, %4 left out",
                result.LinksWritten),
        { std::to_string(result.LinksWritten), request.LinksDb, output.Name(),
            std::to_string(result.LeftOut.Count) }));
    return ExportSucceeded;
}

}

std::string ExportHelpText()
{
    return _("Usage: quorvane-export (--site DIR | --db FILE) [OPTIONS]\n"
           "Writes a LINKS directory's links as a browser's bookmark file.\n"
           "\n"
           "      --site DIR       the directory: its data folder or the admin folder\n"
           "                       holding it as data/; its links.db is read through\n"
           "                       links.def's columns\n"
           "      --db FILE        a links.db of the 18-field LINKS 2.5 record\n"
           "  -o, --output FILE    the file to write, never one the export reads; it is\n"
           "                       replaced once written whole (default, or -: standard\n"
           "                       output)\n"
           "      --format bookmarks|list\n"
           "                       a bookmark file, its categories as folders (default),\n"
           "                       or the two-line link list, leaving out and listing the\n"
           "                       links it cannot carry\n"
           "      --encoding ENC   links.db's encoding, cp949 or utf-8 (default: as its\n"
           "                       bytes show)\n"
           "      --output-encoding ENC  the file's, cp949 or utf-8 (default utf-8); a\n"
           "                       character it cannot hold is written as a reference\n"
           "  -h, --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n"
           "quorvane-convert --site DIR --folder-category imports the file written into a\n"
           "directory with the same categories, its links as they were.\n");
}

int RunExportCommand(const std::vector<std::string>& arguments, TFileSystem& fileSystem, const TExportStreams& streams)
{
    try {
        TExportLine line = ParseExportLine(arguments);
        if (line.Help) {
            streams.WriteOutput(ExportHelpText());
            return ExportSucceeded;
        }
        if (line.Version) {
            streams.WriteOutput("quorvane-export (Quorvane) " QUORVANE_VERSION "\n");
            return ExportSucceeded;
        }
        return Export(line, fileSystem, streams);
    } catch (const EExportUsage& failure) {
        Say(streams, failure.what());
        Say(streams, _("Try 'quorvane-export --help' for more information."));
        return ExportUsageFailed;
    } catch (const ESiteFileError& failure) {
        Say(streams, failure.what());
        return ExportFailed;
    } catch (const ESiteError& failure) {
        Say(streams, failure.what());
        return ExportUsageFailed;
    } catch (const EFileError& failure) {
        Say(streams, (failure.Path().empty() ? "" : failure.Path() + ": ") + failure.Reason());
        return ExportFailed;
    }
}

int RunExportCommand(const std::vector<std::string>& arguments)
{
    return RunExportCommand(arguments, SystemFileSystem(), { WriteStandardOutput, WriteStandardError });
}
