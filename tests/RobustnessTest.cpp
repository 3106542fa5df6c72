// links.db under what other programs, the system and the input can do to a
// run: kills at random points, several converters appending at once while
// another program reads, inputs cut short or removed while read, and inputs
// that are no link list at all. Afterwards links.db must hold its old content
// and whole records only.

#include "conversion/lines/InputSource.h"
#include "conversion/list/LinkListReader.h"
#include "tests/Process.h"
#include "testkit/LinkRecords.h"
#include "conversion/run/RunConversion.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sstream>
#include <thread>
#include <unordered_set>

namespace {

namespace fs = std::filesystem;

const std::string OldContent = "1|old|http://old.example/||||||||0|No|No|0|0|Yes||No\r\n";

TRecordValues RunValues(int run)
{
    return { .Category = "Run" + std::to_string(run) };
}

std::vector<std::string> ConvertCommand(const std::string& db, int run)
{
    return { CONVERT_PROGRAM, "-q", "-n", "0", "--db", db, "--date=", "--category=Run" + std::to_string(run), "--name=",
        "--email=", "list.html" };
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line + "\n");
    return lines;
}

enum class TTail { WholeRecords, MayEndInsideARecord };

// links.db after a stopped run: the old content, then the run's first records.
void ExpectOldContentThenRecords(const std::string& db, const std::string& allRecords, TTail tail)
{
    ASSERT_TRUE(db.starts_with(OldContent)) << "the old content was changed";
    std::string added = db.substr(OldContent.size());
    ASSERT_TRUE(allRecords.starts_with(added)) << "what was added is not the run's records in order";
    if (tail == TTail::WholeRecords && !added.empty()) {
        EXPECT_TRUE(added.ends_with("\r\n")) << "a record was torn";
    }
}

// Every signal whose default is to end the process, but those the converter
// ignores (SIGPIPE, SIGXFSZ) and SIGKILL, which nothing can hold back.
std::vector<int> FatalSignalsThatCanBeHeld()
{
    std::vector<int> signals { SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
        SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS };
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

bool IsCommonStop(int signal)
{
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGKILL;
}

std::string SignalName(int signal)
{
    if (signal >= SIGRTMIN && signal <= SIGRTMAX)
        return "RTMIN" + std::to_string(signal - SIGRTMIN);
    return sigabbrev_np(signal);
}

void PrepareToBeStopped()
{
    // No core files; and a sanitizer's handlers must not turn the signals
    // that it watches into an exit of its own.
    rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string kept = options ? std::string(options) + ":" : "";
    ::setenv("ASAN_OPTIONS", (kept + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0").c_str(), 1);
}

// Waits until the file holds `size` bytes, or the process has ended: the
// moment in the run at which a test stops it.
void WaitUntilGrownTo(const std::string& path, size_t size, int process)
{
    for (;;) {
        std::error_code ignored;
        if (fs::file_size(path, ignored) >= size)
            return;
        siginfo_t ended {};
        if (::waitid(P_PID, process, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == process)
            return;
        std::this_thread::yield();
    }
}

class TStoppedRun : public ::testing::TestWithParam<int> { };

// Every signal that can be held back is held while a block is written, so a
// run stopped by one leaves whole records. SIGKILL cannot be held back, and
// the kernel may cut a write short when it arrives: the file may then end
// with the start of the next record, but never holds anything else.
TEST_P(TStoppedRun, KeepsTheOldContentAndTheRecordsWrittenInOrder)
{
    const int stopSignal = GetParam();
    constexpr int Links = 200000;
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "list.html", SampleList(Links));
    const std::string allRecords = SampleRecords(Links, 1, RunValues(1));
    std::mt19937 random(stopSignal);
    std::uniform_int_distribution<size_t> stopAt(OldContent.size(), OldContent.size() + allRecords.size() * 8 / 10);
    std::uniform_int_distribution<int> afterwards(0, 500);
    int stoppedMidway = 0;
    const int attempts = IsCommonStop(stopSignal) ? 12 : 6;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        WriteWholeFile(directory / "links.db", OldContent);
        int process = StartProcess(ConvertCommand("links.db", 1), { directory.Path().string(), "", PrepareToBeStopped });
        WaitUntilGrownTo(directory / "links.db", stopAt(random), process);
        // Then a moment on, anywhere in the writing or the reading of a block.
        std::this_thread::sleep_for(std::chrono::microseconds(afterwards(random)));
        ::kill(process, stopSignal);
        int signal = 0;
        int status = WaitForProcess(process, &signal);
        std::string db = ReadWholeFile(directory / "links.db");
        if (status == 0) {
            EXPECT_EQ(db, OldContent + allRecords);
            continue;
        }
        EXPECT_EQ(signal, stopSignal);
        stoppedMidway += db.size() < OldContent.size() + allRecords.size();
        ExpectOldContentThenRecords(db, allRecords, stopSignal == SIGKILL ? TTail::MayEndInsideARecord : TTail::WholeRecords);
    }
    EXPECT_GT(stoppedMidway, 0) << "no run was stopped before its end: the list is too short for this machine";
}

std::vector<int> StopSignals()
{
    std::vector<int> signals = FatalSignalsThatCanBeHeld();
    signals.push_back(SIGKILL);
    return signals;
}

INSTANTIATE_TEST_SUITE_P(Signals, TStoppedRun, ::testing::ValuesIn(StopSignals()),
    [](const ::testing::TestParamInfo<int>& info) { return SignalName(info.param); });

class TConcurrentWriters : public ::testing::TestWithParam<int> { };

TEST_P(TConcurrentWriters, EveryLineIsAWholeRecordOfOneRunAndEveryRecordIsThere)
{
    const int runs = GetParam();
    constexpr int Links = 20000;
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "list.html", SampleList(Links));
    WriteWholeFile(directory / "links.db", OldContent);
    std::unordered_set<std::string> validLines { OldContent };
    std::vector<std::vector<std::string>> expected;
    for (int run = 1; run <= runs; ++run) {
        expected.push_back(SplitLines(SampleRecords(Links, 1, RunValues(run))));
        validLines.insert(expected.back().begin(), expected.back().end());
    }

    // Another program reads links.db all along: every line it finds complete
    // must be a whole record.
    std::atomic<bool> writing = true;
    std::atomic<long> badLinesSeen = 0;
    std::thread reader([&] {
        while (writing) {
            std::string db = ReadWholeFile(directory / "links.db");
            db.resize(WholeLinesLength(db));
            for (const std::string& line : SplitLines(db))
                badLinesSeen += !validLines.contains(line);
        }
    });
    std::vector<int> processes;
    for (int run = 1; run <= runs; ++run)
        processes.push_back(StartProcess(ConvertCommand("links.db", run), { directory.Path().string() }));
    for (int process : processes)
        EXPECT_EQ(WaitForProcess(process), 0);
    writing = false;
    reader.join();
    EXPECT_EQ(badLinesSeen, 0);

    std::vector<std::string> lines = SplitLines(ReadWholeFile(directory / "links.db"));
    ASSERT_EQ(lines.size(), 1u + size_t(runs) * Links);
    EXPECT_EQ(lines.front(), OldContent);
    std::vector<std::vector<std::string>> byRun(runs);
    for (size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(validLines.contains(lines[i])) << "line " << i + 1 << " is torn or interleaved: " << lines[i];
        size_t category = lines[i].find("|Run") + 4;
        byRun[std::stoi(lines[i].substr(category)) - 1].push_back(lines[i]);
    }
    for (int run = 0; run < runs; ++run)
        EXPECT_EQ(byRun[run], expected[run]) << "run " << run + 1 << " lost or reordered records";
}

INSTANTIATE_TEST_SUITE_P(Writers, TConcurrentWriters, ::testing::Values(2, 8));

// Runs numbering after links.db's largest number take turns from their look
// at links.db to their last record, so that at once they still number one
// after another, each run's records together.
TEST(ConcurrentNextRuns, NumberOneAfterAnother)
{
    constexpr int Runs = 8;
    constexpr int Links = 2;
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "list.html", SampleList(Links));
    WriteWholeFile(directory / "links.db", OldContent);
    std::vector<int> processes;
    for (int run = 1; run <= Runs; ++run) {
        std::vector<std::string> command = ConvertCommand("links.db", run);
        command[3] = "next";
        processes.push_back(StartProcess(command, { directory.Path().string() }));
    }
    for (int process : processes)
        EXPECT_EQ(WaitForProcess(process), 0);

    std::vector<std::string> lines = SplitLines(ReadWholeFile(directory / "links.db"));
    ASSERT_EQ(lines.size(), 1u + Runs * Links);
    EXPECT_EQ(lines.front(), OldContent);
    std::set<int> runsSeen;
    for (size_t first = 1; first < lines.size(); first += Links) {
        int run = std::stoi(lines[first].substr(lines[first].find("|Run") + 4));
        runsSeen.insert(run);
        int32_t number = static_cast<int32_t>(first) + 1; // after the old record, 1
        EXPECT_EQ(lines[first] + lines[first + 1], SampleRecords(Links, number, RunValues(run)))
            << "lines " << first + 1 << " and " << first + 2;
    }
    EXPECT_EQ(runsSeen.size(), size_t(Runs));
}

// links.db holds its values as bytes: a Ctrl-Z in one is data, not the end
// of the file.
TEST(NextRuns, ReadTheDbAsTheBytesItHolds)
{
    TTemporaryDirectory directory;
    WriteWholeFile(directory / "list.html", SampleList(2));
    const TRecordValues values { .Category = "News\x1A" };
    for (int run = 0; run < 3; ++run) {
        TProcessResult result = RunProcess({ CONVERT_PROGRAM, "-q", "-n", "next", "--date=", "--category=News\x1A",
                                               "--name=", "--email=", "list.html" },
            { directory.Path().string() });
        ASSERT_EQ(result.ExitStatus, 0) << result.Error;
    }
    EXPECT_EQ(ReadWholeFile(directory / "links.db"),
        SampleRecords(2, 1, values) + SampleRecords(2, 3, values) + SampleRecords(2, 5, values));
}

TEST(InputChangedWhileRead, CutShortFailsInsteadOfEndingEarly)
{
    TTemporaryDirectory directory;
    const std::string path = directory / "list.html";
    WriteWholeFile(path, SampleList(40000));
    TLinkListReader reader;
    reader.Open([&] { return OpenRunInput({ .InputPath = path }); });
    TLinkRecord record;
    ASSERT_TRUE(ReadRecord(reader, record));
    fs::resize_file(path, TTextModeLines::BufferSize + 1000);
    try {
        while (!reader.AtEnd() && ReadRecord(reader, record)) { }
        FAIL() << "the cut input passed for a shorter list";
    } catch (const ELinkConversionError& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::InputReadFailed);
    }
}

TEST(InputChangedWhileRead, RemovedFileIsReadToItsEnd)
{
    TTemporaryDirectory directory;
    const std::string path = directory / "list.html";
    WriteWholeFile(path, SampleList(40000));
    TLinkListReader reader;
    reader.Open([&] { return OpenRunInput({ .InputPath = path }); });
    TLinkRecord record;
    ASSERT_TRUE(ReadRecord(reader, record));
    fs::remove(path);
    int links = 1;
    while (!reader.AtEnd() && ReadRecord(reader, record))
        ++links;
    EXPECT_EQ(links, 40000);
    EXPECT_EQ(record.Title, "Title 40000");
}

std::string Utf16(std::string_view text, bool byteOrderMark)
{
    std::string wide = byteOrderMark ? "\xFF\xFE" : "";
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

std::string BinaryNoise()
{
    std::mt19937 random(7);
    std::string bytes(4096, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

struct TBadInputCase {
    const char* Name;
    std::string Input;
    int ExitStatus;
    std::string Error;      // the start of standard error
    std::string AddedToDb;  // after the old content
};

const std::vector<TBadInputCase>& BadInputCases()
{
    static const std::vector<TBadInputCase> cases = {
        { "BinaryNoise", BinaryNoise(), 1, "quorvane-convert: list.html:1: no \"http://\"", "" },
        { "ZeroBytesHideTheRestOfALine", std::string("<a href=http://a/><b>T\0itle</b></a>\nD\0esc<br>", 44), 0,
            "quorvane-convert: 1 record", "1|T|http://a/||Run1||D||||0|No|No|0|0|Yes||No\r\n" },
        { "Utf16WithByteOrderMark", Utf16(SampleList(2), true), 1, "quorvane-convert: list.html:1: no \"http://\"", "" },
        { "Utf16WithoutByteOrderMark", Utf16(SampleList(2), false), 1, "quorvane-convert: list.html:1: no \"http://\"",
            "" },
        { "OneLineOf100MB", std::string(100 * 1024 * 1024, 'x'), 1,
            "quorvane-convert: list.html:1: line longer than 1048576 bytes", "" },
        { "OnlyLineBreaks", std::string(1000, '\n') + "\r\n\r\n", 1, "quorvane-convert: list.html: no link in the input",
            "" },
        { "InvalidCp949BytesPassUnchanged", "<a href=http://a/><b>\xB0\x41\xFF\x80</b></a>\n\xC8<br>", 0,
            "quorvane-convert: 1 record", "1|\xB0\x41\xFF\x80|http://a/||Run1||\xC8||||0|No|No|0|0|Yes||No\r\n" },
        { "LinksThenNoise", SampleList(2) + "\n" + BinaryNoise(), 1, "quorvane-convert: list.html:5: ",
            SampleRecords(2, 1, RunValues(1)) },
    };
    return cases;
}

TEST(BadInput, GetsAClearErrorOrACorrectResultAndNoOtherChange)
{
    for (const TBadInputCase& row : BadInputCases()) {
        SCOPED_TRACE(row.Name);
        TTemporaryDirectory directory;
        WriteWholeFile(directory / "list.html", row.Input);
        WriteWholeFile(directory / "links.db", OldContent);
        TProcessResult result = RunProcess(ConvertCommand("links.db", 1), { directory.Path().string() });
        EXPECT_EQ(result.ExitStatus, row.ExitStatus);
        EXPECT_TRUE(result.Error.starts_with(row.Error)) << result.Error;
        EXPECT_EQ(ReadWholeFile(directory / "links.db"), OldContent + row.AddedToDb);
    }
}

// A Ctrl-Z anywhere ends the input there: the run over the list with one
// inserted gives the same records, and the same outcome, as the list cut at
// that point.
TEST(BadInput, CtrlZAtEveryPositionEndsTheInputThere)
{
    const std::string list = SampleList(2, "\r\n");
    TTemporaryDirectory directory;
    auto convert = [&](const std::string& input, bool& succeeded) {
        WriteWholeFile(directory / "list.html", input);
        fs::remove(directory / "links.db");
        TRecordingView view;
        TRunRequest request = WindowRunRequest({ .InputPath = directory / "list.html" });
        request.LinksDbPath = directory / "links.db";
        succeeded = RunAsWindow(request, "0", view).Succeeded();
        return fs::exists(directory / "links.db") ? ReadWholeFile(directory / "links.db") : "(none)";
    };
    for (size_t position = 0; position <= list.size(); ++position) {
        SCOPED_TRACE("Ctrl-Z at " + std::to_string(position));
        bool cutSucceeded = false;
        bool marked = false;
        std::string cut = convert(list.substr(0, position), cutSucceeded);
        std::string withCtrlZ = convert(list.substr(0, position) + "\x1A" + list.substr(position), marked);
        EXPECT_EQ(withCtrlZ, cut);
        EXPECT_EQ(marked, cutSucceeded);
    }
}

}
