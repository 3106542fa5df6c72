#include "WideText.h"
#include "WindowTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::wstring ProgramPath()
{
    return WindowsPath(QUORVANE_PROGRAM);
}

class TLoadedModule {
public:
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
    std::vector<char> version(GetFileVersionInfoSizeW(ProgramPath().c_str(), &ignored));
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(GetFileVersionInfoW(ProgramPath().c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// The XPM's rows as colours: 0xRRGGBB, or -1 where the picture is transparent.
std::vector<std::vector<long>> XpmPixels(const std::string& xpm)
{
    std::vector<std::string> strings;
    std::istringstream lines(xpm);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 1 && line[0] == '"')
            strings.push_back(line.substr(1, line.find('"', 1) - 1));
    }
    int width = 0, height = 0, colours = 0;
    std::istringstream(strings.at(0)) >> width >> height >> colours;
    std::map<char, long> palette;
    for (int n = 1; n <= colours; ++n) {
        const std::string& entry = strings.at(n);
        std::string value = entry.substr(entry.rfind(' ') + 1);
        palette[entry[0]] = value == "None" ? -1 : std::stol(value.substr(1), nullptr, 16);
    }
    std::vector<std::vector<long>> pixels;
    for (int row = 0; row < height; ++row) {
        pixels.emplace_back();
        for (char key : strings.at(1 + colours + row))
            pixels.back().push_back(palette.at(key));
    }
    return pixels;
}

TEST(Program, IconShowsThePictureOfItsXpmSource)
{
    const COLORREF backdrop = RGB(0, 255, 0);
    auto expected = XpmPixels(ReadWholeFile(Utf8FromWide(WindowsPath(QUORVANE_ICON_XPM))));
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(icon, nullptr);

    HDC screen = GetDC(nullptr);
    HDC context = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ previous = SelectObject(context, canvas);
    RECT all { 0, 0, 32, 32 };
    HBRUSH green = CreateSolidBrush(backdrop);
    FillRect(context, &all, green);
    DrawIconEx(context, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            long want = expected[y][x];
            COLORREF wanted = want < 0 ? backdrop : RGB((want >> 16) & 0xFF, (want >> 8) & 0xFF, want & 0xFF);
            if (GetPixel(context, x, y) != wanted && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << GetPixel(context, x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
    SelectObject(context, previous);
    DeleteObject(green);
    DeleteObject(canvas);
    DeleteDC(context);
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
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

TEST(Program, StartsWhateverItsArgumentsAndEndsWithZeroWhenItsWindowIsClosed)
{
    std::wstring commandLine = L"\"" + ProgramPath() + L"\" --start 41 links.html";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
        &process));
    TFoundWindow found { process.dwProcessId };
    for (int tries = 0; tries < 300 && !found.Window; ++tries) {
        Sleep(100);
        EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&found));
    }
    ASSERT_NE(found.Window, nullptr) << "the program showed no window";
    EXPECT_EQ(WindowText(found.Window), Wide("Quorvane Version ㄱ.ㄱ"));
    PostMessageW(found.Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}
