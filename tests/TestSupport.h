#pragma once

#include "conversion/base/Conversion.h"
#include "conversion/run/RunConversion.h"
#include "conversion/scan/ScanKernel.h"
#include "conversion/run/RunEvents.h"
#include "form/Form1Layout.h"
#include "form/WindowRun.h"
#include "form/RunView.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

// A fresh directory, removed with everything in it at the end of the test.
class TTemporaryDirectory {
public:
    TTemporaryDirectory();
    ~TTemporaryDirectory();
    TTemporaryDirectory(const TTemporaryDirectory&) = delete;
    TTemporaryDirectory& operator=(const TTemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return Path_; }
    std::string operator/(std::string_view name) const { return (Path_ / name).string(); }

private:
    std::filesystem::path Path_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, std::string_view bytes);

// Records every call of the run, in order, as one readable string each.
class TRecordingView final : public TRunView {
public:
    void ClearLog() override { Calls.push_back("ClearLog"); }
    void ShowStatus(std::string_view text) override { Calls.push_back("ShowStatus " + std::string(text)); }
    void AddLogLine(std::string_view text) override { Calls.push_back("AddLogLine " + std::string(text)); }
    void ShowErrorBox(std::string_view text, std::string_view caption) override
    {
        Calls.push_back("ShowErrorBox " + std::string(text) + " / " + std::string(caption));
    }

    std::vector<std::string> Calls;
};

// Runs a test's body on each scan kernel (each lets itself be chosen in turn
// through Kernels()), and gives the suite's choice back at the end.
class TEachKernel {
public:
    ~TEachKernel() { UseScanKernel(Chosen_); }
    std::span<const TScanKernel* const> Kernels() const { return AvailableScanKernels(); }

private:
    const TScanKernel& Chosen_ = ActiveScanKernel();
};

// A run as the window makes it, the view seeing what the window's would,
// numbered after the start number; returns what the run told of its outcome.
TRunSummary RunAsWindow(const TFieldTexts& fields, TRunView& view, TFileSystem& files = SystemFileSystem());
// The same for a run the window would make of `request`, numbered after
// `startNumber`.
TRunSummary RunAsWindow(const TRunRequest& request, const std::string& startNumber, TRunView& view);

// The calls of a run that failed after logging these lines.
std::vector<std::string> FailedRunCalls(const std::vector<std::string>& logLines);
// The calls of a run that succeeded after logging these lines.
std::vector<std::string> SucceededRunCalls(const std::vector<std::string>& logLines);

// The bytes as lowercase hexadecimal digits, two a byte: how the tests hand
// bytes to perl and read its answers back, whatever the bytes.
std::string HexOf(std::string_view bytes);

// A link list of `count` well-formed links, "http://site<n>.example/", "Title <n>", "About <n>".
std::string SampleList(int count, std::string_view lineBreak = "\n");
// The log lines of the first `count` links of SampleList.
std::vector<std::string> SampleLogLines(int count);
// The links.db lines of the first `count` links of SampleList, numbered from
// `first`, with the window's values of `settings`.
std::string SampleRecords(int count, int32_t first, const TRecordValues& values = {});

// A pixel's colour, as the windows' picture tests read it.
struct TRgb {
    int Red, Green, Blue;
};
// How far `colour` lies from `from` towards `to`, from 0 to 1, on the
// channel in which the two differ most: how much of a smoothed glyph's ink a
// pixel holds.
double ShareOfTheWay(TRgb colour, TRgb from, TRgb to);
