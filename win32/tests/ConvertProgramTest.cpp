#include "win32/tests/WindowTestSupport.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

// quorvane-convert started as Windows starts a program, from a wide command
// line, so that no code page has touched its arguments. It runs under this
// process's ANSI code page: ctest runs these tests under 949 and again under
// 1252 (see CMakeLists.txt), and each run takes the cases of its code page.

namespace {

namespace fs = std::filesystem;

struct TConvertRun {
    DWORD ExitCode = 0;
    std::string Error; // everything written to standard error
};

TConvertRun RunConvertProgram(const std::wstring& arguments, const fs::path& directory)
{
    SECURITY_ATTRIBUTES inherited { sizeof inherited, nullptr, TRUE };
    HANDLE errorRead = nullptr;
    HANDLE errorWrite = nullptr;
    if (!CreatePipe(&errorRead, &errorWrite, &inherited, 0))
        throw std::runtime_error("no pipe for standard error");
    SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
        OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = nothing;
    startup.hStdError = errorWrite;
    std::wstring commandLine = L"\"" + WindowsPath(QUORVANE_CONVERT_PROGRAM) + L"\" " + arguments;
    PROCESS_INFORMATION process {};
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
        directory.wstring().c_str(), &startup, &process);
    CloseHandle(errorWrite);
    CloseHandle(nothing);
    if (!started) {
        CloseHandle(errorRead);
        throw std::runtime_error("quorvane-convert did not start");
    }

    TConvertRun run;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(errorRead, buffer, sizeof buffer, &count, nullptr) && count > 0)
        run.Error.append(buffer, count);
    CloseHandle(errorRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.ExitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

const std::string Usage = "Try 'quorvane-convert --help' for more information.\r\n";

// A message as the program writes it under code page 949.
std::string InCodePage949(const std::wstring& text)
{
    int size = WideCharToMultiByte(949, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(949, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string CannotHold(const std::string& what)
{
    return "quorvane-convert: " + what + " holds characters that the system's code page 1252 cannot hold";
}

struct TCodePageCase {
    const char* Name;
    UINT CodePage; // the ANSI code page the case is for
    std::wstring Arguments; // after "-q -n 0"
    DWORD ExitCode;
    std::string Error;
    std::optional<std::string> Db; // empty: no links.db afterwards
};

TEST(ConvertProgram, ValuesAreWrittenInTheAnsiCodePageOrRefusedWhenItCannotHoldThem)
{
    const std::wstring ascii = L"-d 2001-02-01 -c News --name Editor --email e@example.com";
    const TCodePageCase cases[] = {
        { "KoreanCategoryUnderWesternCodePage", 1252, ascii + L" -c 한국 list.html", 2,
            CannotHold("option '--category': the value") + "\r\n" + Usage, std::nullopt },
        { "KoreanNameAfterEqualsUnderWesternCodePage", 1252, ascii + L" --name=홍길동 list.html", 2,
            CannotHold("option '--name': the value") + "\r\n" + Usage, std::nullopt },
        { "KoreanDbUnderWesternCodePage", 1252, ascii + L" --db 목록.db list.html", 2,
            CannotHold("option '--db': the value") + "\r\n" + Usage, std::nullopt },
        { "KoreanInputUnderWesternCodePage", 1252, ascii + L" 목록.html", 2,
            CannotHold("the INPUT name") + "\r\n" + Usage, std::nullopt },
        { "LookAlikeIsNoStandIn", 1252, ascii + L" -c Māori list.html", 2,
            CannotHold("option '--category': the value") + "\r\n" + Usage, std::nullopt },
        { "DefaultDateUnderWesternCodePage", 1252,
            L"-c News --name Editor --email e@example.com list.html", 2,
            CannotHold("the default of '--date'") + "; give '--date' a value it can hold\r\n" + Usage, std::nullopt },
        { "WesternValuesUnderWesternCodePage", 1252, ascii + L" --name José list.html", 0,
            "quorvane-convert: 1 record (1) appended to links.db\r\n",
            "1|Title 1|http://site1.example/|2001-02-01|News||About 1||Jos\xE9|e@example.com|0|No|No|0|0|Yes||No\r\n" },
        // A Korean user interface speaks Korean, from the catalogue the
        // program carries.
        { "KoreanValuesAndDefaultDateUnderKoreanCodePage", 949,
            L"-c 한국 --name 홍길동 --email e@example.com list.html", 0,
            InCodePage949(L"quorvane-convert: 레코드 1개(1)를 links.db에 덧붙였습니다\r\n"),
            "1|Title 1|http://site1.example/|2001\xB3\xE2-02\xBF\xF9-01\xC0\xCF|\xC7\xD1\xB1\xB9||About 1||"
            "\xC8\xAB\xB1\xE6\xB5\xBF|e@example.com|0|No|No|0|0|Yes||No\r\n" },
    };
    int ran = 0;
    for (const TCodePageCase& row : cases) {
        if (row.CodePage != GetACP())
            continue;
        ++ran;
        SCOPED_TRACE(row.Name);
        TTemporaryDirectory directory;
        WriteWholeFile(directory / "list.html", SampleList(1));
        TConvertRun run = RunConvertProgram(L"-q -n 0 " + row.Arguments, directory.Path());
        EXPECT_EQ(run.ExitCode, row.ExitCode);
        EXPECT_EQ(run.Error, row.Error);
        if (row.Db)
            EXPECT_EQ(ReadWholeFile(directory / "links.db"), *row.Db);
        else
            EXPECT_EQ(std::distance(fs::directory_iterator(directory.Path()), fs::directory_iterator()), 1)
                << "a file beside list.html";
    }
    if (ran == 0)
        GTEST_SKIP() << "no case is for the ANSI code page " << GetACP();
}

// Site mode with Korean folder and file names under code page 949: every
// path reaches the file layers through the wide long-path form, so the
// directory's files are found where they are.
TEST(ConvertProgram, SiteFilesUnderKoreanNamesAreFound)
{
    if (GetACP() != 949)
        GTEST_SKIP() << "for the Korean code page 949 only";
    // 자료 and 분류.db in code page 949, as the ANSI file functions take them.
    const std::string folder = "\xC0\xDA\xB7\xE1";
    const std::string categories = "\xBA\xD0\xB7\xF9.db";
    TTemporaryDirectory directory;
    const std::string data = directory.Path().string() + "\\" + folder;
    ASSERT_TRUE(CreateDirectoryA(data.c_str(), nullptr)) << data << ": " << GetLastError();
    WriteWholeFile(data + "\\links.db", "1|Old|http://site1.example/|1-Jan-2026|Arts||D||||0|No|No|0|0|Yes||No\n");
    WriteWholeFile(data + "\\linksid.txt", "4");
    WriteWholeFile(data + "\\validate.db", "");
    WriteWholeFile(data + "\\" + categories, "1|Arts|\n");
    WriteWholeFile(directory / "list.html", SampleList(2));

    TConvertRun run = RunConvertProgram(L"-q --site \uC790\uB8CC --categories \uC790\uB8CC\\\uBD84\uB958.db "
                                        L"--skip-duplicates -d 22-Dec-2026 -c Arts --name= --email= list.html",
        directory.Path());

    EXPECT_EQ(run.ExitCode, 0u) << run.Error;
    EXPECT_EQ(ReadWholeFile(data + "\\links.db"),
        "1|Old|http://site1.example/|1-Jan-2026|Arts||D||||0|No|No|0|0|Yes||No\n"
        "6|Title 2|http://site2.example/|22-Dec-2026|Arts||About 2||||0|No|No|0|0|Yes||No\n");
    EXPECT_EQ(ReadWholeFile(data + "\\linksid.txt"), "6");
}

// A device's name as a site file would open the device, and a read from it
// may wait without end: refused before it is opened.
TEST(ConvertProgram, SiteFilesThatAreDevicesAreRefused)
{
    TTemporaryDirectory directory;
    const std::string data = directory.Path().string() + "\\data";
    ASSERT_TRUE(CreateDirectoryA(data.c_str(), nullptr));
    WriteWholeFile(data + "\\links.db", "");
    WriteWholeFile(data + "\\categories.db", "1|Arts|\n");
    WriteWholeFile(directory / "list.html", SampleList(1));
    // Korean where the user interface is, as ctest runs it under code page 949.
    const std::string reason = GetACP() == 949 ? InCodePage949(L"일반 파일이 아닙니다 (FIFO, 소켓 또는 장치)")
                                               : "not a regular file (a FIFO, socket or device)";
    for (const char* device : { "COM1", "AUX", "NUL" }) {
        SCOPED_TRACE(device);
        std::wstring name(device, device + std::strlen(device));
        TConvertRun run = RunConvertProgram(
            L"-q --site data --id-file " + name + L" -d 22-Dec-2026 -c Arts --name= --email= list.html", directory.Path());
        EXPECT_EQ(run.ExitCode, 1u);
        EXPECT_EQ(run.Error, "quorvane-convert: " + std::string(device) + ": " + reason + "\r\n");
    }
    EXPECT_EQ(ReadWholeFile(data + "\\links.db"), "");
}

// A data folder deeper than the ANSI functions' 260 characters: its id file
// too is opened in the long form.
TEST(ConvertProgram, SiteFolderBeyondTheAnsiLimitIsImportedInto)
{
    TTemporaryDirectory directory;
    TDeepDirectory data(directory.Path());
    ASSERT_GT(data.Path().size(), 300u);
    data.Write("links.db", "");
    data.Write("linksid.txt", "4");
    data.Write("categories.db", "1|Arts|\n");
    WriteWholeFile(directory / "list.html", SampleList(1));
    std::wstring folder(data.BelowBase().begin(), data.BelowBase().end());
    TConvertRun run = RunConvertProgram(
        L"-q --site " + folder + L" -d 22-Dec-2026 -c Arts --name= --email= list.html", directory.Path());
    EXPECT_EQ(run.ExitCode, 0u) << run.Error;
    EXPECT_EQ(data.Read("links.db"), "6|Title 1|http://site1.example/|22-Dec-2026|Arts||About 1||||0|No|No|0|0|Yes||No\r\n");
    EXPECT_EQ(data.Read("linksid.txt"), "6");
}

}

namespace {

// What a console shows after quorvane-convert wrote to it, both streams
// into one screen buffer: the buffer's rows without their trailing blanks,
// each ending in "\n". Empty when this process cannot have a console (Wine
// without a display).
std::wstring ShownByConsole(const std::wstring& arguments, const fs::path& directory)
{
    FreeConsole();
    if (!AllocConsole() || GetConsoleOutputCP() == 0)
        return {};
    SECURITY_ATTRIBUTES inherited { sizeof inherited, nullptr, TRUE };
    HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &inherited, CONSOLE_TEXTMODE_BUFFER, nullptr);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    std::wstring commandLine = L"\"" + WindowsPath(QUORVANE_CONVERT_PROGRAM) + L"\" " + arguments;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, directory.wstring().c_str(),
            &startup, &process))
        throw std::runtime_error("quorvane-convert did not start");
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    CONSOLE_SCREEN_BUFFER_INFO size {};
    GetConsoleScreenBufferInfo(screen, &size);
    std::wstring shown;
    std::wstring row(static_cast<size_t>(size.dwSize.X), L' ');
    for (SHORT y = 0; y <= size.dwCursorPosition.Y; ++y) {
        DWORD count = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), size.dwSize.X, COORD { 0, y }, &count);
        std::wstring text = row.substr(0, count);
        text.erase(text.find_last_not_of(L' ') + 1);
        shown += text + L"\n";
    }
    CloseHandle(screen);
    FreeConsole();
    AttachConsole(ATTACH_PARENT_PROCESS);
    return shown;
}

}

std::wstring WideFromCodePage(const std::string& bytes)
{
    int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

bool HasHangul(const std::wstring& text)
{
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0xAC00 && c <= 0xD7A3; });
}

// A console shows the characters of the messages on standard error and of
// the help on standard output that the bytes a pipe receives stand for in
// the ANSI code page: what a pipe gets says nothing of what a console makes
// of it. Under code page 949 both are Korean.
TEST(ConvertProgram, ConsoleShowsBothStreamsAsTheirBytesSay)
{
    TTemporaryDirectory directory;
    std::wstring errorShown = ShownByConsole(L"--bogus", directory.Path());
    if (errorShown.empty())
        GTEST_SKIP() << "no console here: Wine makes one only inside a display";
    std::wstring helpShown = ShownByConsole(L"--help", directory.Path());

    std::string piped = RunConvertProgram(L"--bogus", directory.Path()).Error;
    std::wstring expected = WideFromCodePage(piped.substr(0, piped.find("\r\n"))) + L"\n";
    EXPECT_TRUE(errorShown.starts_with(expected)) << fs::path(errorShown).string();
    const bool korean = GetACP() == 949;
    EXPECT_TRUE(helpShown.starts_with(korean ? L"\uC0AC\uC6A9\uBC95: quorvane-convert" : L"Usage: quorvane-convert"))
        << fs::path(helpShown).string();
    EXPECT_EQ(HasHangul(errorShown), korean);
    EXPECT_EQ(HasHangul(helpShown), korean);
}

namespace {

// The system's text for `code` in `language`, as a message ends it.
std::wstring SystemReason(DWORD code, DWORD language)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
            | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
        nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason(text ? text : L"", length);
    LocalFree(text);
    return reason.substr(0, reason.find_last_not_of(L". \r\n") + 1);
}

}

// The reason the system gives for a failure is in the language of the
// messages around it: Korean inside Korean ones, English inside English.
TEST(ConvertProgram, SystemReasonsSpeakTheMessagesLanguage)
{
    const bool korean = GetACP() == 949;
    const DWORD language = korean ? MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN) : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    TTemporaryDirectory directory;
    struct TCase {
        const wchar_t* Input;
        DWORD Code;
    };
    for (const TCase& row : { TCase { L"nosuch.html", ERROR_FILE_NOT_FOUND }, TCase { L"nosuch\\list.html", ERROR_PATH_NOT_FOUND } }) {
        SCOPED_TRACE(row.Code);
        std::wstring reason = SystemReason(row.Code, language);
        ASSERT_EQ(HasHangul(reason), korean) << "the system has no Korean texts";
        TConvertRun run = RunConvertProgram(std::wstring(L"-q -n 0 -d 2001-02-01 -c News --name= --email= ") + row.Input, directory.Path());
        EXPECT_EQ(run.ExitCode, 1u);
        std::wstring shown = WideFromCodePage(run.Error);
        EXPECT_TRUE(shown.ends_with(L": " + reason + L"\r\n")) << run.Error;
    }
}
