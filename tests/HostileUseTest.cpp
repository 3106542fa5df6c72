// The command line as a careless or hostile user drives it: closed standard
// streams, the list given as its own links.db, FIFOs, sockets and devices in
// the place of links.db, endless inputs, output that cannot be written.
// Whatever happens, links.db keeps what it held, gains whole records only,
// and the messages say what happened.

#include "tests/Process.h"
#include "tests/TestSupport.h"
#include "tests/WindowDefaults.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Ends in CR LF, so appended records start on a line of their own and the expected content is a
// plain concatenation.
const std::string OldContent = "1|old|http://old.example/||||||||0|No|No|0|0|Yes||No\r\n";

// The commands here pass no date, category, name or email, so the expected records are built from
// the same defaults that the program falls back on.
std::string Records(int count, int32_t first)
{
    return SampleRecords(count, first, WindowDefaults());
}

// The command line's default values after the description.
std::string DefaultTail()
{
    const TRecordValues defaults = WindowDefaults();
    return "||" + defaults.ContactName + "|" + defaults.ContactEmail + "|0|No|No|0|0|Yes||No\r\n";
}

std::string DefaultDateAndCategory()
{
    const TRecordValues defaults = WindowDefaults();
    return defaults.EntryDate + "|" + defaults.Category;
}

void RedirectStandardStream(int stream, const char* path, int flags)
{
    // A relative path is looked up in the directory the child runs in, so "list.html" means the
    // list of the row being tested.
    int descriptor = ::open(path, flags);
    // This runs in the child, where a failed assertion would not reach the parent. Status 126
    // fails the comparison instead, as the rows expect 0 or 1.
    if (descriptor < 0 || ::dup2(descriptor, stream) < 0)
        ::_exit(126);
}

void MakeSocket(const std::string& path)
{
    // Binding is what creates the socket's entry in the file system. The entry stays after the
    // descriptor is closed, so nothing has to listen for the test.
    int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Strictly less, because copy writes no terminator: at least one byte of the zeroed array must
    // remain to end the path.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(server);
}

// The converter's text after the path, shared by the rows for a FIFO, a socket and a device.
const std::string NotRegular = "cannot open for appending: not a regular file (a FIFO, socket or device)\n";
// Follows the reason why standard output failed. The rows that use it expect exit status 0: a lost
// log is reported but is not a failed conversion.
const std::string LogIncomplete = ": the log is incomplete, but every record was appended\n";

// One run of the program. The rows name their fields, and C++ wants such initialisers in the order
// of declaration, so a new field must be placed where the rows can keep that order. What a row
// leaves out takes the default given here.
struct THostileCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string List = SampleList(2); // list.html
    // An empty optional means that no links.db exists before the run, which is not the same as an
    // empty file.
    std::optional<std::string> DbBefore = OldContent; // links.db
    // Makes further files in the test's directory.
    std::function<void(const TTemporaryDirectory&)> Prepare = {};
    // Runs in the child: a closed or redirected standard stream.
    std::function<void()> PrepareChild = {};
    // What the child is given on standard input, unless PrepareChild closes or redirects that
    // stream.
    std::string Input = {};
    int ExitStatus = 0;
    // Compared as a whole, so a row that leaves it out would demand silence on standard error.
    std::string Error = {};
    // The file the command was to append to, and what it holds afterwards;
    // empty: no such file.
    std::string Db = "links.db";
    // A row whose file remains must say what it holds, even when that is unchanged. Left out, with
    // no DbKindAfter either, it demands that the file does not exist.
    std::optional<std::string> DbAfter = std::nullopt;
    // For a FIFO or socket, which cannot be read back: its kind afterwards.
    std::optional<fs::file_type> DbKindAfter = std::nullopt;
};

// Kept apart from the test so that the loop stays short. A row needs nothing but its data, and the
// two hooks cover what data cannot say: Prepare acts in the test itself, PrepareChild in the
// child.
const std::vector<THostileCase>& HostileCases()
{
    static const std::vector<THostileCase> cases = {
        // A closed standard stream must not let links.db take its place.
        { .Name = "ClosedOutputGetsNoLogLinesIntoTheDb", .Arguments = { "-n", "0", "list.html" },
            .PrepareChild = [] { ::close(STDOUT_FILENO); },
            .Error = "quorvane-convert: 2 records (1 to 2) appended to links.db\n"
                     "quorvane-convert: standard output: Bad file descriptor"
                + LogIncomplete,
            .DbAfter = OldContent + Records(2, 1) },
        { .Name = "ClosedInputIsAnEmptyList", .Arguments = { "-n", "0", "-" }, .DbBefore = SampleList(2),
            .PrepareChild = [] { ::close(STDIN_FILENO); }, .ExitStatus = 1,
            .Error = "quorvane-convert: <stdin>: no link in the input\n", .DbAfter = SampleList(2) },

        // The list as its own links.db, by any path.
        { .Name = "ListIsTheDb", .Arguments = { "-q", "-n", "0", "-c", "<b>", "--db", "list.html", "list.html" },
            .ExitStatus = 1, .Error = "quorvane-convert: list.html: is the links.db itself (the same file): nothing was written\n",
            .Db = "list.html", .DbAfter = SampleList(2) },
        { .Name = "ListIsTheDbThroughAHardLink", .Arguments = { "-q", "-n", "0", "--db", "hard.db", "list.html" },
            .Prepare = [](const TTemporaryDirectory& d) { fs::create_hard_link(d / "list.html", d / "hard.db"); },
            .ExitStatus = 1, .Error = "quorvane-convert: list.html: is the links.db itself (the same file): nothing was written\n",
            .Db = "hard.db", .DbAfter = SampleList(2) },
        { .Name = "ListIsTheDbThroughASymbolicLink", .Arguments = { "-q", "-n", "0", "--db", "link.db", "list.html" },
            .Prepare = [](const TTemporaryDirectory& d) { fs::create_symlink("list.html", d / "link.db"); },
            .ExitStatus = 1, .Error = "quorvane-convert: list.html: is the links.db itself (the same file): nothing was written\n",
            .Db = "link.db", .DbAfter = SampleList(2) },
        { .Name = "StandardInputIsTheDb", .Arguments = { "-q", "-n", "0", "--db", "list.html", "-" },
            .PrepareChild = [] { RedirectStandardStream(STDIN_FILENO, "list.html", O_RDONLY); }, .ExitStatus = 1,
            .Error = "quorvane-convert: <stdin>: is the links.db itself (the same file): nothing was written\n", .Db = "list.html",
            .DbAfter = SampleList(2) },
        { .Name = "ListIsTheDbWithNext", .Arguments = { "-q", "-n", "next", "--db", "list.html", "list.html" },
            .ExitStatus = 1, .Error = "quorvane-convert: list.html: is the links.db itself (the same file): nothing was written\n",
            .Db = "list.html", .DbAfter = SampleList(2) },

        // Only a regular file is links.db: a write to anything else may block
        // for ever or go nowhere.
        { .Name = "FifoIsRefused", .Arguments = { "-q", "-n", "0", "--db", "fifo", "list.html" },
            .Prepare = [](const TTemporaryDirectory& d) { ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0666), 0); },
            .ExitStatus = 1, .Error = "quorvane-convert: fifo: " + NotRegular, .Db = "fifo",
            .DbKindAfter = fs::file_type::fifo },
        { .Name = "SocketIsRefused", .Arguments = { "-q", "-n", "0", "--db", "socket", "list.html" },
            .Prepare = [](const TTemporaryDirectory& d) { MakeSocket(d / "socket"); }, .ExitStatus = 1,
            .Error = "quorvane-convert: socket: " + NotRegular, .Db = "socket",
            .DbKindAfter = fs::file_type::socket },
        { .Name = "DeviceIsRefused", .Arguments = { "-q", "-n", "next", "--db", "/dev/null", "list.html" },
            .ExitStatus = 1, .Error = "quorvane-convert: /dev/null: " + NotRegular, .Db = "/dev/null",
            .DbKindAfter = fs::file_type::character },

        // An endless line ends the reading once it is over the cap.
        { .Name = "EndlessInputIsALineTooLong", .Arguments = { "-q", "-n", "0", "/dev/zero" }, .ExitStatus = 1,
            .Error = "quorvane-convert: /dev/zero:1: line longer than 1048576 bytes\n", .DbAfter = OldContent },
        { .Name = "CheckOfEndlessInputEnds", .Arguments = { "--check", "/dev/zero" }, .ExitStatus = 1,
            .Error = "quorvane-convert: /dev/zero:1: line longer than 1048576 bytes\n", .DbAfter = OldContent },

        // Output that cannot be written.
        { .Name = "LogToAFullDeviceStillAppendsEveryRecord", .Arguments = { "-n", "0", "list.html" },
            .PrepareChild = [] { RedirectStandardStream(STDOUT_FILENO, "/dev/full", O_WRONLY); },
            .Error = "quorvane-convert: 2 records (1 to 2) appended to links.db\n"
                     "quorvane-convert: standard output: No space left on device"
                + LogIncomplete,
            .DbAfter = OldContent + Records(2, 1) },
        { .Name = "HelpToAFullDeviceFails", .Arguments = { "--help" },
            .PrepareChild = [] { RedirectStandardStream(STDOUT_FILENO, "/dev/full", O_WRONLY); }, .ExitStatus = 1,
            .Error = "quorvane-convert: standard output: No space left on device\n", .DbAfter = OldContent },
        { .Name = "VersionToAFullDeviceFails", .Arguments = { "--version" },
            .PrepareChild = [] { RedirectStandardStream(STDOUT_FILENO, "/dev/full", O_WRONLY); }, .ExitStatus = 1,
            .Error = "quorvane-convert: standard output: No space left on device\n", .DbAfter = OldContent },

        // What a user needs to know to act.
        { .Name = "FailureNamesTheRecordsAppendedBeforeIt", .Arguments = { "-q", "-n", "41", "list.html" },
            .List = SampleList(3) + "\nno link\nD<br>", .ExitStatus = 1,
            .Error = "quorvane-convert: list.html:7: no \"http://\" on the anchor line\n"
                     "quorvane-convert: 3 records (42 to 44) were appended to links.db before the failure\n",
            .DbAfter = OldContent + Records(3, 42) },
        { .Name = "FailedFirstPairLeavesNoNewDb", .Arguments = { "-q", "-n", "0", "list.html" },
            .List = "no link\nD<br>", .DbBefore = std::nullopt, .ExitStatus = 1,
            .Error = "quorvane-convert: list.html:1: no \"http://\" on the anchor line\n" },
        { .Name = "FailedNextRunLeavesNoNewDb", .Arguments = { "-q", "-n", "next", "missing.html" },
            .DbBefore = std::nullopt, .ExitStatus = 1,
            .Error = "quorvane-convert: missing.html: cannot open: No such file or directory\n" },
        { .Name = "CheckCountsTheEndOfInputAsNoPair", .Arguments = { "--check", "list.html" },
            .List = "<a href=https://a/><b>A</b></a>\nD<br>\n", .ExitStatus = 1,
            .Error = "quorvane-convert: list.html:1: no \"http://\" on the anchor line\n"
                     "quorvane-convert: list.html: 0 links, 1 malformed pair\n",
            .DbAfter = OldContent },

        // Shapes the format allows but a user seldom means: warned of, and
        // converted as the format has it.
        { .Name = "MissingLastDescriptionIsWarnedOf", .Arguments = { "-q", "-n", "0", "list.html" },
            .List = SampleList(1) + "\n<a href=http://b/><b>B</b></a>\n",
            .Error = "quorvane-convert: list.html:3: warning: the input ends after this anchor line: the link's "
                     "description was taken from the anchor line\n"
                     "quorvane-convert: 2 records (1 to 2) appended to links.db\n",
            .DbAfter = OldContent + Records(1, 1) + "2|B|http://b/|" + DefaultDateAndCategory() + "||" + DefaultTail() },
        { .Name = "LoneCarriageReturnIsWarnedOf", .Arguments = { "-q", "-n", "0", "list.html" },
            .List = "<a href=http://a/><b>A</b></a>\nAbout a<br>\r<a href=http://b/><b>B</b></a>\nAbout b<br>",
            .ExitStatus = 1,
            .Error = "quorvane-convert: list.html:2: warning: a CR without an LF after it (an old Mac line end?) was "
                     "dropped, joining the text on both sides of it\n"
                     "quorvane-convert: list.html:3: no \"http://\" on the anchor line\n"
                     "quorvane-convert: 1 record (1) was appended to links.db before the failure\n",
            .DbAfter = OldContent + "1|A|http://a/|" + DefaultDateAndCategory() + "||About a" + DefaultTail() },
        { .Name = "CheckWarnsToo", .Arguments = { "--check", "list.html" },
            .List = SampleList(1) + "\n<a href=http://b/><b>B</b></a>", .DbBefore = std::nullopt,
            .Error = "quorvane-convert: list.html:3: warning: the input ends after this anchor line: the link's "
                     "description was taken from the anchor line\n"
                     "quorvane-convert: list.html: 2 links, 0 malformed pairs\n" },
    };
    // The table is built once, on the first call, when the strings defined above it are already
    // set.
    return cases;
}

TEST(HostileUse, LeavesTheDbWholeAndSaysWhatHappened)
{
    for (const THostileCase& row : HostileCases()) {
        SCOPED_TRACE(row.Name);
        // A fresh directory for each row, so no file or link left by one can affect the next.
        TTemporaryDirectory directory;
        WriteWholeFile(directory / "list.html", row.List);
        if (row.DbBefore)
            WriteWholeFile(directory / "links.db", *row.DbBefore);
        // Comes after the files are written, because the hard link row needs list.html to exist.
        if (row.Prepare)
            row.Prepare(directory);
        std::vector<std::string> command { CONVERT_PROGRAM };
        command.insert(command.end(), row.Arguments.begin(), row.Arguments.end());
        // The alarm is set first so that it also covers the row's own preparation, and it stays
        // pending across exec. A program blocked on a FIFO is thus ended by a signal after 60
        // seconds.
        auto prepareChild = [&row] {
            // A run that hangs fails the test instead of holding it up.
            ::alarm(60);
            if (row.PrepareChild)
                row.PrepareChild();
        };

        TProcessResult result = RunProcess(command, { directory.Path().string(), row.Input, prepareChild });

        // The signal is printed because a run ended by the alarm has no exit status of its own to
        // explain the failure.
        EXPECT_EQ(result.ExitStatus, row.ExitStatus) << "signal " << result.Signal;
        EXPECT_EQ(result.Error, row.Error);
        // "/dev/null" is taken as it stands, other names lie in the row's directory.
        const fs::path db = row.Db.starts_with('/') ? fs::path(row.Db) : directory.Path() / row.Db;
        // The kind is asked for first: opening a FIFO to compare its content would block, and a
        // device has none to compare.
        if (row.DbKindAfter) {
            EXPECT_EQ(fs::status(db).type(), *row.DbKindAfter);
        } else if (row.DbAfter) {
            // A missing file becomes the text "(none)", so the failure shows the expected content
            // beside it and the remaining rows still run.
            EXPECT_EQ(fs::exists(db) ? ReadWholeFile(db) : "(none)", *row.DbAfter);
        } else {
            // A run that fails before its first record must not leave an empty links.db behind.
            EXPECT_FALSE(fs::exists(db));
        }
    }
}

TEST(HostileUse, ControlBytesReachATerminalEscapedAndTheDbAsTheyAre)
{
    TTemporaryDirectory directory;
    // The bytes include sequences that clear a screen or set a window title. In "\x07\title" a tab
    // follows the 07, and the title goes on with "itle".
    WriteWholeFile(directory / "list.html", "<a href=http://a/\x1B[2J><b>T\x1B]0;x\x07\title</b></a>\n\x01\x7F<br>");
    const std::vector<std::string> command { CONVERT_PROGRAM, "-n", "0", "list.html" };
    // The record holds the raw bytes in each field, and both runs must write exactly this.
    const std::string record = "1|T\x1B]0;x\x07\title|http://a/\x1B[2J|" + DefaultDateAndCategory() + "||\x01\x7F"
        + DefaultTail();

    // The last option gives the child a terminal for its output. That is the one difference
    // between the two runs.
    TProcessResult onTerminal = RunProcess(command, { directory.Path().string(), "", {}, true });
    EXPECT_EQ(onTerminal.ExitStatus, 0) << onTerminal.Error;
    // The log has a line each for address, title and description. 1B, 07 and 01 are escaped, while
    // the tab and the byte 7F pass unchanged.
    EXPECT_EQ(onTerminal.Output, "http://a/\\x1B[2J\nT\\x1B]0;x\\x07\title\n\\x01\x7F\n");
    EXPECT_EQ(ReadWholeFile(directory / "links.db"), record);

    TProcessResult onPipe = RunProcess(command, { directory.Path().string() });
    EXPECT_EQ(onPipe.ExitStatus, 0) << onPipe.Error;
    // A pipe gets the bytes as they are, since another program may need them and no terminal acts
    // on them there.
    EXPECT_EQ(onPipe.Output, "http://a/\x1B[2J\nT\x1B]0;x\x07\title\n\x01\x7F\n");
    // Both runs pass "-n 0", so the second appends the same record with the same id 1 after the
    // first.
    EXPECT_EQ(ReadWholeFile(directory / "links.db"), record + record);
}

}
