// quorvane-convert --jobs end to end: every number of threads writes the
// links.db, the log and the messages that one thread writes, for a list long
// enough to be read in pieces, converted and checked; a number that is no
// count of threads is a wrong command line.

#include "tests/Process.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Long enough that its rest is read in pieces: some 8 MB, with a pair that
// warns, a lone CR and a malformed pair far into it for the check.
std::string LongList(bool malformed)
{
    std::string list = SampleList(90000) + "\n";
    list += "<a href=\"http://quoted.example/\"><b>Quoted ~~ title</b></a>\nA lone\rCR<br>\n";
    if (malformed)
        list += "<a href=https://no-http.example/><b>N</b></a>\nD<br>\n";
    return list + SampleList(20000);
}

struct TResult {
    int ExitStatus;
    std::string Output;
    std::string Error;
    std::string Db;
};

TResult Convert(const TTemporaryDirectory& directory, std::vector<std::string> options)
{
    std::error_code ignored;
    std::filesystem::remove(directory / "links.db", ignored);
    std::vector<std::string> command { CONVERT_PROGRAM };
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("list.html");
    TProcessResult result = RunProcess(command, { directory.Path().string() });
    std::string db = std::filesystem::exists(directory / "links.db") ? ReadWholeFile(directory / "links.db") : "";
    return { result.ExitStatus, result.Output, result.Error, db };
}

TEST(JobsOption, EveryNumberOfThreadsWritesWhatOneThreadWrites)
{
    struct TRow {
        const char* Name;
        bool Malformed;
        std::vector<std::string> Options;
    };
    const TRow rows[] = {
        { "Conversion", false, { "-n", "7" } },
        { "ConversionFailingPartWay", true, { "-n", "7" } },
        { "Check", true, { "--check" } },
    };
    TTemporaryDirectory directory;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        WriteWholeFile(directory / "list.html", LongList(row.Malformed));
        std::vector<std::string> one = row.Options;
        one.insert(one.end(), { "--jobs", "1" });
        const TResult single = Convert(directory, one);
        ASSERT_FALSE(single.Error.empty());
        for (const char* jobs : { "2", "3", "16" }) {
            SCOPED_TRACE(std::string("--jobs ") + jobs);
            std::vector<std::string> options = row.Options;
            options.insert(options.end(), { "--jobs", jobs });
            TResult many = Convert(directory, options);
            EXPECT_EQ(many.ExitStatus, single.ExitStatus);
            EXPECT_EQ(many.Error, single.Error);
            EXPECT_TRUE(many.Output == single.Output) << "the log differs";
            EXPECT_TRUE(many.Db == single.Db) << "links.db differs";
        }
    }
}

TEST(JobsOption, NoCountOfThreadsIsAWrongCommandLine)
{
    for (const char* value : { "0", "1025", "-1", "+2", "two", "", "2x" }) {
        SCOPED_TRACE(value);
        TProcessResult result = RunProcess({ CONVERT_PROGRAM, "-n", "0", std::string("--jobs=") + value, "list.html" });
        EXPECT_EQ(result.ExitStatus, 2);
        EXPECT_EQ(result.Error, std::string("quorvane-convert: option '--jobs' takes a number of threads from 1 to 1024, not '")
                + value + "'\nTry 'quorvane-convert --help' for more information.\n");
    }
}

}
