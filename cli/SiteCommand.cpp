#include "cli/SiteCommand.h"

#include "cli/CommandReport.h"
#include "cli/ConsoleRunView.h"
#include "cli/StandardStreams.h"
#include "cli/SystemText.h"
#include "conversion/InputFile.h"
#include "conversion/StartNumber.h"
#include "directory/SiteError.h"
#include "directory/SiteImport.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

// Standard input, which can be read once only, kept in a file of its own for
// the check and the writing; a named INPUT is opened afresh for each.
class TReadableTwice {
public:
    explicit TReadableTwice(const TCommandLine& line)
        : Path_(line.InputPath)
    {
        if (line.InputPath != "-")
            return;
        std::random_device random;
        Spooled_ = (fs::temp_directory_path() / ("quorvane-stdin-" + std::to_string(random()) + ".html")).string();
        Path_ = Spooled_;
        std::ofstream copy(Spooled_, std::ios::binary | std::ios::trunc);
        std::unique_ptr<TInputFile> input = TInputFile::StandardInput();
        std::string buffer(64 * 1024, '\0');
        while (size_t count = input->Read(buffer.data(), buffer.size()))
            copy.write(buffer.data(), static_cast<std::streamsize>(count));
        if (!copy.flush())
            throw ESiteError(Spooled_ + ": cannot keep standard input for the two readings");
    }
    ~TReadableTwice()
    {
        std::error_code ignored;
        if (!Spooled_.empty())
            fs::remove(Spooled_, ignored);
    }
    TReadableTwice(const TReadableTwice&) = delete;
    TReadableTwice& operator=(const TReadableTwice&) = delete;

    TSourceOpener Opener() const
    {
        return [path = Path_] { return TInputFile::Open(path); };
    }

private:
    std::string Path_;
    std::string Spooled_;
};

TSiteFiles SiteFilesOf(const TCommandLine& line)
{
    TSiteFiles files = FindSiteFiles(*line.SiteFolder);
    if (line.LinksDbGiven)
        files.LinksDb = line.LinksDbPath;
    if (line.IdFilePath)
        files.IdFile = *line.IdFilePath;
    if (line.CategoriesPath)
        files.Categories = *line.CategoriesPath;
    return files;
}

// Empty for "next" or none: after the directory's largest id.
std::optional<int32_t> StartNumberOf(const TCommandLine& line)
{
    if (!line.StartNumber || *line.StartNumber == "next")
        return std::nullopt;
    try {
        return ParseStartNumber(*line.StartNumber);
    } catch (const ELinkConversionError& failure) {
        throw ESiteError(failure.what());
    }
}

std::optional<TEncoding> EncodingOf(const std::optional<std::string>& name, const char* option)
{
    if (!name)
        return std::nullopt;
    if (std::optional<TEncoding> encoding = EncodingNamed(*name))
        return encoding;
    throw ESiteError(std::string(option) + " takes cp949 or utf-8, not '" + *name + "'");
}

TSiteImport ImportOf(const TCommandLine& line)
{
    TSiteImport import;
    import.Files = SiteFilesOf(line);
    import.StartNumber = StartNumberOf(line);
    import.Values = { "", line.InputPath, line.EntryDate, line.Category, line.ContactName, line.ContactEmail };
    import.Duplicates = line.SkipDuplicates ? TDuplicates::Skip : TDuplicates::Refuse;
    import.LineEnd = line.LineEnd;
    for (const auto& [column, value] : line.ColumnMappings)
        import.ColumnMappings.push_back({ column, value });
    import.DbEncoding = EncodingOf(line.DbEncoding, "--encoding");
    import.InputEncoding = EncodingOf(line.InputEncoding, "--input-encoding");
    import.ValuesEncoding = SystemTextEncoding();
    return import;
}

void ReportFindings(const TCommandLine& line, const std::vector<TSiteFinding>& findings)
{
    for (const TSiteFinding& finding : findings)
        Report(finding.Line > 0 ? InputName(line) + ":" + std::to_string(finding.Line) + ": " + finding.Text
                                : finding.Text);
}

int Write(const TCommandLine& line, const TSiteImport& import, const TSiteCheck& check)
{
    TStandardOutput output;
    TConsoleRunView view(output, line.Quiet ? TLogOutput::Omitted : TLogOutput::Printed,
        StandardOutputIsTerminal() ? TLogBytes::ControlBytesEscaped : TLogBytes::AsTheyAre);
    TSiteResult result = WriteSiteImport(import, check, view);
    output.Flush();
    int status = Success;
    if (!result.Run.Succeeded())
        status = ReportFailedRun(line, result.Run);
    else
        Report(DescribeRecords(result.Run) + " appended to " + import.Files.LinksDb + "; " + import.Files.IdFile
            + " now holds " + std::to_string(result.Run.LastNumber) + "; rebuild the directory's pages to show them");
    if (result.IdFileFailure) {
        Report(*result.IdFileFailure + ": it must hold " + std::to_string(result.Run.LastNumber)
            + " before the directory adds a link");
        status = Failure;
    }
    if (!output.Failure().empty())
        Report("standard output: " + output.Failure() + ": the log is incomplete, but every record was appended");
    return status;
}

}

int RunSiteCommand(const TCommandLine& given)
{
    TSiteImport import;
    TCommandLine line = given;
    std::optional<TReadableTwice> input;
    try {
        import = ImportOf(line);
        line.LinksDbPath = import.Files.LinksDb;
        input.emplace(line);
        import.OpenInput = input->Opener();
        SettleEncoding(import);
        RefuseValuesTheSiteRejects(import);
    } catch (const ESiteError& error) {
        Report(error.what());
        return UsageFailure;
    }

    TSiteCheck check = CheckSiteImport(import);
    ReportFindings(line, check.Problems);
    if (!check.Problems.empty()) {
        Report(line.Action == TCommandAction::Check ? InputName(line) + ": "
                    + CountOf(static_cast<int64_t>(check.Problems.size()), "problem", "problems")
                                                    : std::string("nothing was written"));
        return Failure;
    }
    ReportFindings(line, check.Skipped);
    ReportFindings(line, check.Warnings);
    if (check.LinksToWrite == 0) {
        Report(InputName(line) + ": every link is in the directory already; nothing to write");
        return Success;
    }
    if (line.Action == TCommandAction::Check) {
        Report(InputName(line) + ": " + CountOf(check.LinksToWrite, "link", "links") + " would be written as ids "
            + std::to_string(check.FirstId) + " to " + std::to_string(check.FirstId + check.LinksToWrite - 1));
        return Success;
    }
    return Write(line, import, check);
}
