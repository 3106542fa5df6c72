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

#pragma pack(push, 2)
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
