/*
 * Tests the built executable from outside, in two ways. The first tests map it as a data file and
 * read its icon, manifest and version resources without running it. The others start it as a
 * process of its own, find its main window by polling, and check titles, ownership and styles
 * before closing it and comparing the exit code. TLoadedModule and TRunningProgram give back their
 * handles when a test ends, even one that an ASSERT cuts short.
 */
#include "win32/WindowText.h"
#include "win32/tests/WindowTestSupport.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>


namespace {

std::wstring ProgramPath()
{
    return WindowsPath(QUORVANE_PROGRAM);
}

class TLoadedModule {
public:
    // Both flags map the file for its resources alone: none of the program's code runs and its
    // imports are not loaded.
    explicit TLoadedModule(const std::wstring& path)
        : Module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~TLoadedModule()
    {
        if (Module_)
            FreeLibrary(Module_);
    }
    HMODULE Handle() const { return Module_; }

private:
    HMODULE Module_;
};

// Copies the resource's bytes out, so the result stays good after the module is freed. A missing
// resource gives an empty string.
std::string ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type)
{
    HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return {};
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(bytes, SizeofResource(module, found));
}

TEST(Program, CarriesItsIconManifestAndVersion)
{
    TLoadedModule program(ProgramPath());
    ASSERT_NE(program.Handle(), nullptr);
    HICON icon = static_cast<HICON>(LoadImageW(program.Handle(), L"MAINICON", IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);

    std::string manifest = ResourceBytes(program.Handle(), MAKEINTRESOURCEW(1), RT_MANIFEST);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);

    DWORD ignored = 0;
    // The size is 0 when the file has no version resource, which leaves the vector empty and stops
    // the test at the next line.
    std::vector<char> version(GetFileVersionInfoSizeW(ProgramPath().c_str(), &ignored));
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(GetFileVersionInfoW(ProgramPath().c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    // The result points into `version`, so it is not freed and is good only as long as the vector.
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

#pragma pack(push, 2)
// One entry as it lies in the resource: 4 + 4 + 4 + 2 = 14 bytes. Without the two-byte packing it
// would be padded to 16, and the entries after the first would be read from the wrong place.
struct TIconGroupEntry {
    BYTE Width, Height, ColourCount, Reserved;
    WORD Planes, BitCount;
    DWORD BytesInResource;
    WORD Identifier;
};
#pragma pack(pop)

TEST(Program, IconHasA32By32ImageIn256Colours)
{
    TLoadedModule program(ProgramPath());
    ASSERT_NE(program.Handle(), nullptr);
    std::string group = ResourceBytes(program.Handle(), L"MAINICON", RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    // The header is three WORDs with the count as the last, at byte 4. Three images would make 6 +
    // 3 * 14 = 48 bytes; the exact match keeps the loop inside the data.
    WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    ASSERT_EQ(group.size(), 6 + count * sizeof(TIconGroupEntry));
    bool found = false;
    for (WORD n = 0; n < count; ++n) {
        const auto* entry = reinterpret_cast<const TIconGroupEntry*>(group.data() + 6 + n * sizeof(TIconGroupEntry));
        found = found || (entry->Width == 32 && entry->Height == 32 && entry->BitCount == 8);
    }
    EXPECT_TRUE(found);
}

struct TFoundWindow {
    DWORD Process;
    HWND Window = nullptr;
};

BOOL CALLBACK FindProgramWindow(HWND window, LPARAM found) noexcept
{
    auto* search = reinterpret_cast<TFoundWindow*>(found);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[16] {};
    GetClassNameW(window, className, 16);
    if (process != search->Process || std::wstring_view(className) != L"TForm1" || !IsWindowVisible(window))
        return TRUE;
    search->Window = window;
    return FALSE;
}

// The program started as Windows starts it, until its main window shows;
// ended at the end of the test if the test has not closed it.
class TRunningProgram {
public:
    explicit TRunningProgram(const std::wstring& arguments)
    {
        std::wstring commandLine = L"\"" + ProgramPath() + L"\" " + arguments;
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        // CreateProcessW may write into the command line, hence data() of a string of its own. On
        // failure Process_ keeps its null handles, which the destructor takes as nothing to end or
        // close.
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                &Process_))
            return;
        TFoundWindow found { Process_.dwProcessId };
        // Up to 300 looks, 100 ms apart, so a program that shows no window is given up after about
        // 30 seconds.
        for (int tries = 0; tries < 300 && !found.Window; ++tries) {
            Sleep(100);
            EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&found));
        }
        MainWindow_ = found.Window;
    }
    ~TRunningProgram()
    {
        if (!Process_.hProcess)
            return;
        // A wait of 0 ms only asks whether the process still runs.
        if (WaitForSingleObject(Process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(Process_.hProcess, 1);
        CloseHandle(Process_.hThread);
        CloseHandle(Process_.hProcess);
    }
    TRunningProgram(const TRunningProgram&) = delete;
    TRunningProgram& operator=(const TRunningProgram&) = delete;

    DWORD ProcessId() const { return Process_.dwProcessId; }
    // Empty when the program showed no window.
    HWND MainWindow() const { return MainWindow_; }

    // Closes the main window as its close box does and returns the exit
    // code; STILL_ACTIVE when the program has not ended within 30 seconds.
    DWORD CloseMainWindow()
    {
        // Posted, not sent, so a window that does not answer cannot hold the test past the 30
        // seconds below.
        PostMessageW(MainWindow_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(Process_.hProcess, 30000) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD exitCode = STILL_ACTIVE;
        GetExitCodeProcess(Process_.hProcess, &exitCode);
        return exitCode;
    }

private:
    PROCESS_INFORMATION Process_ {};
    HWND MainWindow_ = nullptr;
};

TEST(Program, StartsWhateverItsArgumentsAndEndsWithZeroWhenItsWindowIsClosed)
{
    TRunningProgram program(L"--start 41 links.html");
    ASSERT_NE(program.MainWindow(), nullptr) << "the program showed no window";
    EXPECT_EQ(WindowText(program.MainWindow()), Wide("Quorvane Version ㄱ.ㄱ"));
    EXPECT_EQ(program.CloseMainWindow(), 0u);
}

// The task bar and Alt+Tab list the visible top-level windows that no window
// owns and that are no tool windows, and those marked as application windows.
// The icons are the window tests' to check: Wine answers WM_GETICON and the
// class's icon to no other process.
TEST(Program, TaskBarListsOnlyTheApplicationWindowWithTheApplicationsTitle)
{
    TRunningProgram program(L"");
    HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr) << "the program showed no window";
    // A window with an owner stays off the task bar unless it has WS_EX_APPWINDOW, so the main
    // window must have the one and lack the other.
    HWND application = GetWindow(main, GW_OWNER);
    ASSERT_NE(application, nullptr) << "the main window is owned";
    EXPECT_FALSE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    DWORD process = 0;
    GetWindowThreadProcessId(application, &process);
    EXPECT_EQ(process, program.ProcessId());
    EXPECT_EQ(GetAncestor(application, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetWindow(application, GW_OWNER), nullptr);
    EXPECT_EQ(WindowText(application), L"Quorvane ");
    EXPECT_TRUE(IsWindowVisible(application));
    EXPECT_FALSE(GetWindowLongW(application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    RECT bounds {};
    GetWindowRect(application, &bounds);
    EXPECT_TRUE(IsRectEmpty(&bounds)) << "nothing of it shows on the screen";

    EXPECT_EQ(program.CloseMainWindow(), 0u);
}

}
