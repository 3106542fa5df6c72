#include "tests/Process.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

namespace {

// The child's messages in `locale`, whatever this process was started in.
TProcessOptions InLocale(const TTemporaryDirectory& directory, const char* locale)
{
    TProcessOptions options { directory.Path().string() };
    // The lambda captures the pointer, not the text, so the locale string must live until the
    // child has been prepared. The callers pass string literals.
    options.PrepareChild = [locale] {
        ::setenv("LANG", locale, 1);
        // LC_ALL and LC_MESSAGES outrank LANG, and gettext puts LANGUAGE before them; one left
        // over from the parent would override the locale set above.
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANGUAGE" })
            ::unsetenv(name);
    };
    return options;
}

bool KoreanLocaleInstalled()
{
    // Copied into a string because the next setlocale call may overwrite the text behind the
    // returned pointer, and the old locale is needed to restore it.
    std::string before = std::setlocale(LC_MESSAGES, nullptr);
    bool installed = std::setlocale(LC_MESSAGES, "ko_KR.UTF-8") != nullptr;
    std::setlocale(LC_MESSAGES, before.c_str());
    return installed;
}

class KoreanMessages : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(KoreanLocaleInstalled()) << "the locale ko_KR.UTF-8 is missing: scripts/install-deps.sh makes it";
        WriteWholeFile(Directory_ / "list.html", SampleList(2));
        WriteWholeFile(Directory_ / "malformed.html", SampleList(1) + "\n<a href=https://b/><b>B</b></a>\nD<br>");
    }

    TProcessResult Run(const std::vector<std::string>& arguments, const char* locale = "ko_KR.UTF-8",
        const char* program = CONVERT_PROGRAM)
    {
        std::vector<std::string> command { program };
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProcess(command, InLocale(Directory_, locale));
    }

    TTemporaryDirectory Directory_;
};

TEST_F(KoreanMessages, SpeakKoreanAndKeepWhatScriptsRead)
{
    struct TCase {
        std::vector<std::string> Arguments;
        int ExitStatus;
        std::string Error;
    };
    const TCase cases[] = {
        { { "-q", "-n", "41", "list.html" }, 0, "quorvane-convert: 레코드 2개(42~43)를 links.db에 덧붙였습니다\n" },
        { { "-q", "-n", "0", "--db", "other.db", "malformed.html" }, 1,
            "quorvane-convert: malformed.html:3: 앵커 줄에 \"http://\"가 없습니다\n"
            "quorvane-convert: 실패하기 전에 레코드 1개(1)를 other.db에 덧붙였습니다\n" },
        { { "--check", "list.html" }, 0, "quorvane-convert: list.html: 링크 2개, 잘못된 쌍 0개\n" },
        { { "-n", "1", "--line-end", "cr", "list.html" }, 2,
            "quorvane-convert: '--line-end' 옵션의 값은 crlf 또는 lf여야 합니다: 'cr'\n"
            "자세한 내용은 'quorvane-convert --help'를 실행해 보십시오.\n" },
        { { "--start", "x", "list.html" }, 1, "quorvane-convert: 시작 번호가 정수가 아닙니다: \"x\"\n" },
        { { "-n", "1" }, 2,
            "quorvane-convert: INPUT(입력 파일)을 지정하지 않았습니다\n"
            "자세한 내용은 'quorvane-convert --help'를 실행해 보십시오.\n" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Arguments.back());
        TProcessResult result = Run(row.Arguments);
        EXPECT_EQ(result.ExitStatus, row.ExitStatus);
        EXPECT_EQ(result.Error, row.Error);
    }
}

// The sanitizers' runtime cannot run under ptrace, which the failed calls
// below are made by.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizers = true;
#else
constexpr bool UnderSanitizers = false;
#endif

// The reason the system gives comes in the user's language too: the C
// library's Korean, not its ASCII stand-ins. Failures a root user cannot
// meet otherwise are made by failing the call.
TEST_F(KoreanMessages, CarryTheSystemsReasonInKorean)
{
    if (RunProcess({ "/usr/bin/strace", "-f", "-o", "/dev/null", "/bin/true" }).ExitStatus != 0)
        GTEST_SKIP() << "strace cannot trace a child here";
    std::filesystem::create_directory(Directory_.Path() / "folder");
    WriteWholeFile(Directory_ / "full.db", "");
    auto failing = [](const char* path, const char* call) {
        return std::vector<std::string> { "/usr/bin/strace", "-f", "-o", "/dev/null", "-P", path, "-e",
            std::string("inject=") + call };
    };
    struct TCase {
        const char* Name;
        std::vector<std::string> Tracer;
        std::vector<std::string> Arguments;
        std::string Error;
    };
    const TCase cases[] = {
        { "no such file", {}, { "-q", "-n", "41", "nosuch.html" },
            "quorvane-convert: nosuch.html: 열 수 없습니다: 그런 파일이나 디렉터리가 없습니다\n" },
        { "a folder", {}, { "-q", "-n", "41", "folder" }, "quorvane-convert: folder: 열 수 없습니다: 디렉터리입니다\n" },
        { "permission", failing("list.html", "openat:error=EACCES"), { "-q", "-n", "41", "list.html" },
            "quorvane-convert: list.html: 열 수 없습니다: 허가 거부\n" },
        { "no space", failing("full.db", "write:error=ENOSPC"), { "-q", "-n", "41", "--db", "full.db", "list.html" },
            "quorvane-convert: full.db: 쓸 수 없습니다: 장치에 남은 공간이 없음\n" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        if (!row.Tracer.empty() && UnderSanitizers)
            continue;
        std::vector<std::string> command = row.Tracer;
        command.emplace_back(CONVERT_PROGRAM);
        command.insert(command.end(), row.Arguments.begin(), row.Arguments.end());
        TProcessResult result = RunProcess(command, InLocale(Directory_, "ko_KR.UTF-8"));
        EXPECT_EQ(result.ExitStatus, 1);
        std::string error = std::regex_replace(result.Error, std::regex(".*strace: Requested path .*\n"), "");
        EXPECT_EQ(error, row.Error) << result.Error;
    }
}

TEST_F(KoreanMessages, ExportSpeaksKoreanToo)
{
    TProcessResult result = Run({ "--bogus" }, "ko_KR.UTF-8", EXPORT_PROGRAM);
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_EQ(result.Error, "quorvane-export: 알 수 없는 인자 '--bogus'\n"
                            "quorvane-export: 자세한 내용은 'quorvane-export --help'를 실행해 보십시오.\n");
}

// A summary that counts several things is one sentence of the catalogue,
// ordered as Korean orders it, not English fragments glued with "; ".
TEST_F(KoreanMessages, SummariesOfTheDirectoryAreWholeSentences)
{
    std::filesystem::create_directory(Directory_.Path() / "data");
    WriteWholeFile(Directory_ / "data/links.db",
        "1|Old|http://site3.example/|1-Jan-2026|Arts||About||Kim|kim@example.com|0|No|No|0|0|Yes||No\n"
        "3|Old|https://three.example/|1-Jan-2026|Arts||About||Kim|kim@example.com|0|No|No|0|0|Yes||No\n");
    WriteWholeFile(Directory_ / "data/linksid.txt", "5");
    WriteWholeFile(Directory_ / "data/categories.db", "1|Arts|\n");
    WriteWholeFile(Directory_ / "data/validate.db", "");
    WriteWholeFile(Directory_ / "three.html", SampleList(3));
    std::filesystem::create_directory(Directory_.Path() / "folder");
    const std::vector<std::string> site { "--site", "data", "-d", "22-Dec-2026", "-c", "Arts" };
    auto siteRun = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), site.begin(), site.end());
        return arguments;
    };
    struct TCase {
        const char* Name;
        const char* Program;
        std::vector<std::string> Arguments;
        int ExitStatus;
        std::string Error;
    };
    // In this order: the check, the import, then the export of what it wrote.
    const TCase cases[] = {
        { "the check", CONVERT_PROGRAM, siteRun({ "--check", "list.html" }), 0,
            "quorvane-convert: list.html: 링크 2개를 읽었습니다. 가져오면 링크 2개를 ID 7~8번으로 씁니다\n" },
        { "the check with a link skipped", CONVERT_PROGRAM, siteRun({ "--check", "--skip-duplicates", "three.html" }),
            0,
            "quorvane-convert: three.html:5: 건너뜀: links.db에 있는 ID 1번과 중복되는 주소입니다: "
            "\"http://site3.example/\"\n"
            "quorvane-convert: three.html: 링크 3개를 읽고 1개를 건너뛰었습니다. 가져오면 링크 2개를 ID 7~8번으로 "
            "씁니다\n" },
        { "the import", CONVERT_PROGRAM, siteRun({ "-q", "--skip-duplicates", "three.html" }), 0,
            "quorvane-convert: three.html:5: 건너뜀: links.db에 있는 ID 1번과 중복되는 주소입니다: "
            "\"http://site3.example/\"\n"
            "quorvane-convert: 레코드 2개(7~8)를 data/links.db(utf-8)에 덧붙였습니다. 이제 data/linksid.txt의 값은 "
            "8입니다. 새 링크가 보이게 하려면 디렉터리의 페이지를 다시 생성하십시오\n" },
        { "the export with a link left out", EXPORT_PROGRAM,
            { "--db", "data/links.db", "--format", "list", "-o", "list-out.html" }, 0,
            "quorvane-export: ID 3: 제외: 주소가 http://로 시작하지 않습니다: \"https://three.example/\"\n"
            "quorvane-export: data/links.db의 링크 3개를 list-out.html에 썼습니다(1개 제외)\n" },
        { "the export of a folder", EXPORT_PROGRAM, { "--db", "folder" }, 1,
            "quorvane-export: folder: 열 수 없습니다: 디렉터리입니다\n" },
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TProcessResult result = Run(row.Arguments, "ko_KR.UTF-8", row.Program);
        EXPECT_EQ(result.ExitStatus, row.ExitStatus);
        EXPECT_EQ(result.Error, row.Error);
    }
}

TEST_F(KoreanMessages, LeaveTheLogAndTheRecordsAsTheyAre)
{
    // Two database names keep the runs apart; with one name the second run would append to the
    // records of the first.
    TProcessResult korean = Run({ "-n", "41", "--db", "korean.db", "list.html" });
    TProcessResult english = Run({ "-n", "41", "--db", "english.db", "list.html" }, "C.UTF-8");
    ASSERT_EQ(korean.ExitStatus, 0) << korean.Error;
    EXPECT_EQ(korean.Output, english.Output);
    EXPECT_EQ(ReadWholeFile(Directory_ / "korean.db"), ReadWholeFile(Directory_ / "english.db"));
    EXPECT_EQ(english.Error, "quorvane-convert: 2 records (42 to 43) appended to english.db\n");
}

// Collects the long options in a set, so their order, repeats and the translated words around them
// do not count in the comparison.
std::set<std::string> OptionsNamed(const std::string& help)
{
    std::set<std::string> options;
    std::regex option("--[a-z-]+");
    for (auto found = std::sregex_iterator(help.begin(), help.end(), option); found != std::sregex_iterator(); ++found)
        options.insert(found->str());
    return options;
}

TEST_F(KoreanMessages, HelpIsKoreanAndNamesEveryOptionOfTheEnglish)
{
    for (const char* program : { CONVERT_PROGRAM, EXPORT_PROGRAM }) {
        SCOPED_TRACE(program);
        TProcessResult korean = Run({ "--help" }, "ko_KR.UTF-8", program);
        TProcessResult english = Run({ "--help" }, "C.UTF-8", program);
        ASSERT_EQ(korean.ExitStatus, 0);
        EXPECT_TRUE(korean.Output.starts_with("사용법: quorvane-")) << korean.Output;
        EXPECT_TRUE(english.Output.starts_with("Usage: quorvane-")) << english.Output;
        // Equality fails both for an option the translation lacks and for one that only the
        // translation names.
        EXPECT_EQ(OptionsNamed(korean.Output), OptionsNamed(english.Output));
    }
}

}
