#include "tests/TestSupport.h"

#include "form/WindowRun.h"

#include "conversion/scan/ScanKernel.h"
#include "conversion/run/RunConversion.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

// The suites run once more with QUORVANE_SEARCH naming another kernel (as
// --version names it, in any letter case), so that every kernel a processor
// may be given, the scalar one too, meets every test. A kernel this processor
// lacks ends the run rather than let the fastest pass for it.
const bool KernelChosen = [] {
    const char* search = std::getenv("QUORVANE_SEARCH");
    if (!search)
        return false;
    // The comparison needs equal lengths too, so the mere beginning of a name does not match. The
    // casts are there because tolower is undefined for negative char values.
    auto named = [search](const TScanKernel* kernel) {
        return std::ranges::equal(kernel->Name, std::string_view(search),
            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
    };
    for (const TScanKernel* kernel : AvailableScanKernels()) {
        if (named(kernel)) {
            UseScanKernel(*kernel);
            return true;
        }
    }
    std::fprintf(stderr, "QUORVANE_SEARCH=%s: this processor has no such kernel\n", search);
    std::exit(2);
}();

}

TTemporaryDirectory::TTemporaryDirectory()
{
    std::random_device random;
    Path_ = std::filesystem::temp_directory_path() / ("quorvane-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(Path_);
}

TTemporaryDirectory::~TTemporaryDirectory()
{
    std::error_code ignored;
    // Gives the owner full rights back first, since a test may have taken them from the directory
    // and the removal could then fail. The error code keeps file system errors from being thrown
    // out of the destructor.
    std::filesystem::permissions(Path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(Path_, ignored);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    // An empty file sets the fail bit of bytes here, but str() still returns an empty string, so
    // it reads as empty and not as an error.
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

namespace {

// The window's events, and the outcome kept.
class TSummaryKept final : public TRunEvents {
public:
    explicit TSummaryKept(TRunView& view)
        : Window_(view)
    {
    }

    void Started() override { Window_.Started(); }
    void LinkRead(const TLinkText& link) override { Window_.LinkRead(link); }
    void Succeeded(const TRunSummary& summary) override
    {
        Summary = summary;
        Window_.Succeeded(summary);
    }
    void Failed(const TRunSummary& summary) override
    {
        Summary = summary;
        Window_.Failed(summary);
    }

    // Stays as default-constructed until Succeeded or Failed stores the outcome.
    TRunSummary Summary;

private:
    TWindowRunEvents Window_;
};

std::vector<std::string> RunCalls(const std::vector<std::string>& logLines)
{
    std::vector<std::string> calls { "ClearLog", "ShowStatus " + std::string(WaitStatusText) };
    for (const std::string& line : logLines)
        calls.push_back("AddLogLine " + line);
    return calls;
}

}

TRunSummary RunAsWindow(const TRunRequest& request, const std::string& startNumber, TRunView& view)
{
    TPlainRunPlan plan(startNumber);
    TSummaryKept events(view);
    RunConversion(request, plan, events);
    return events.Summary;
}

TRunSummary RunAsWindow(const TFieldTexts& fields, TRunView& view, TFileSystem& files)
{
    return RunAsWindow(WindowRunRequest(fields, files), fields.StartNumber, view);
}

std::vector<std::string> FailedRunCalls(const std::vector<std::string>& logLines)
{
    std::vector<std::string> calls = RunCalls(logLines);
    calls.push_back("ShowErrorBox " + std::string(ErrorBoxText) + " / " + std::string(ErrorBoxCaption));
    return calls;
}

std::vector<std::string> SucceededRunCalls(const std::vector<std::string>& logLines)
{
    std::vector<std::string> calls = RunCalls(logLines);
    calls.push_back("ShowStatus " + std::string(DoneStatusText));
    return calls;
}

std::string HexOf(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string SampleList(int count, std::string_view lineBreak)
{
    std::string list;
    for (int n = 1; n <= count; ++n) {
        // The break goes between links and not after the last one: two links make four lines with
        // three breaks.
        if (n > 1)
            list += lineBreak;
        list += "<a href=http://site" + std::to_string(n) + ".example/><b>Title " + std::to_string(n) + "</b></a>";
        list += lineBreak;
        list += "About " + std::to_string(n) + "<br>";
    }
    return list;
}

std::vector<std::string> SampleLogLines(int count)
{
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) {
        lines.push_back("http://site" + std::to_string(n) + ".example/");
        lines.push_back("Title " + std::to_string(n));
        lines.push_back("About " + std::to_string(n));
    }
    return lines;
}

std::string SampleRecords(int count, int32_t first, const TRecordValues& settings)
{
    std::string records;
    for (int n = 1; n <= count; ++n) {
        std::string link = std::to_string(n);
        records += std::to_string(first + n - 1) + "|Title " + link + "|http://site" + link + ".example/|"
            + settings.EntryDate + "|" + settings.Category + "||About " + link + "||" + settings.ContactName + "|"
            + settings.ContactEmail + "|0|No|No|0|0|Yes||No\r\n";
    }
    return records;
}

double ShareOfTheWay(TRgb colour, TRgb from, TRgb to)
{
    const int channels[3][3] = {
        { colour.Red, from.Red, to.Red },
        { colour.Green, from.Green, to.Green },
        { colour.Blue, from.Blue, to.Blue },
    };
    const int* widest = channels[0];
    // Only a strictly wider gap replaces the choice, so on a tie red goes before green and green
    // before blue.
    for (const int* channel : { channels[1], channels[2] }) {
        if (std::abs(channel[2] - channel[1]) > std::abs(widest[2] - widest[1]))
            widest = channel;
    }
    // A widest gap of zero means from and to are the same colour, and the division below would be
    // by zero.
    if (widest[2] == widest[1])
        return 0;
    // The signs cancel, so darkening and lightening work alike: from 255 to 0, a channel at 204
    // gives -51 / -255 = 0.2. A colour beyond either end is clamped to 0 or 1.
    return std::clamp(double(widest[0] - widest[1]) / double(widest[2] - widest[1]), 0.0, 1.0);
}
