// The system's file dialog as the program opens it, driven as a user drives
// it: paths typed into its file name box and entries chosen from its list,
// each confirmed with Enter. The dialog keeps a path it opens in 259
// characters and a zero; a longer one would run over its buffers.

#include "win32/FileChooser.h"

#include "platform/WindowsText.h"
#include "tests/TestSupport.h"
#include "win32/Form1.h"
#include "win32/WindowText.h"
#include "win32/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

using TStep = TOpenDialogDriver::TStep;
using enum TOpenDialogDriver::TAction;

// A folder inside `base` whose full path is `length` characters long.
fs::path FolderOfLength(const fs::path& base, size_t length)
{
    std::wstring path = base.wstring();
    fs::path folder = base / std::wstring(length - path.size() - 1, L'd');
    fs::create_directory(folder);
    return folder;
}

struct TChooserResult {
    bool Confirmed = false;
    std::wstring Chosen;
};

TChooserResult OpenChooser(TFileChooserState& state)
{
    TChooserResult result;
    result.Confirmed = ChooseFileToOpen(nullptr, "All Files|*.*", state, result.Chosen);
    return result;
}

TEST(SystemFileChooser, GivesTheChosenFilesFullPathAndLeavesTheCurrentDirectory)
{
    TTemporaryDirectory start;
    TTemporaryDirectory elsewhere;
    WriteWholeFile(elsewhere / "links.html", SampleList(1));
    const fs::path before = fs::current_path();
    fs::current_path(start.Path());
    {
        TForm1 form(GetModuleHandleW(nullptr), { ChooseFileToOpen, TClosing::LeavesProgramGoing });
        form.Show(SW_SHOWNORMAL);
        HWND edit5 = Item(form, "Edit5");
        {
            TOpenDialogDriver driver({ { Type, WideFromAnsi(elsewhere / "links.html") } });
            ClickWithMouse(form, Item(form, "Panel5"));
            EXPECT_TRUE(driver.SawDialog());
        }
        EXPECT_TRUE(fs::equivalent(fs::path(WindowText(edit5)), elsewhere.Path() / "links.html"))
            << Utf8FromWide(WindowText(edit5));
        EXPECT_TRUE(fs::equivalent(fs::current_path(), start.Path())) << "links.db stays where the program started";

        const std::wstring chosen = WindowText(edit5);
        {
            TOpenDialogDriver driver({});
            ClickWithMouse(form, Item(form, "Panel5"));
            EXPECT_TRUE(driver.SawDialog());
        }
        EXPECT_EQ(WindowText(edit5), chosen) << "a cancelled chooser changes nothing";
    }
    fs::current_path(before);
}

// A typed path is kept whole, however long: one of 259 characters opens,
// a longer one gets the program's own box saying where to type it, never
// the system's answer for the shorter path a cut box would have made of it
// ("file not found" for a file that is there).
TEST(SystemFileChooser, NameBoxKeepsATypedPathWholeAndOpenRefusesOneOver259Characters)
{
    TTemporaryDirectory directory;
    const std::wstring fileName = L"\\links.html";
    auto existingFile = [&](size_t length) {
        fs::path file = FolderOfLength(directory.Path(), length - fileName.size()).wstring() + fileName;
        WriteWholeFile(file.string(), SampleList(1));
        return file.wstring();
    };
    const std::wstring of259 = existingFile(259);
    const std::wstring of260 = existingFile(260);
    const std::wstring of312 = existingFile(312);
    const std::wstring of1007 = L"C:\\" + std::wstring(993, L'x') + fileName;

    struct TTypedCase {
        const char* Name;
        std::wstring Typed;
        bool Confirmed;
    };
    const TTypedCase cases[] = {
        { "ExistingFileOf259Characters", of259, true },
        { "ExistingFileOf260Characters", of260, false },
        { "ExistingFileOf312Characters", of312, false },
        { "MissingFileOf1007Characters", of1007, false },
    };
    ASSERT_EQ(of259.size(), 259u);
    ASSERT_EQ(of260.size(), 260u);
    ASSERT_EQ(of312.size(), 312u);
    ASSERT_EQ(of1007.size(), 1007u);
    for (const TTypedCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TFileChooserState state;
        TOpenDialogDriver driver({ { Type, row.Typed } });
        TChooserResult result = OpenChooser(state);
        ASSERT_TRUE(driver.SawDialog());
        EXPECT_EQ(driver.Entered(), std::vector<std::wstring> { row.Typed });
        EXPECT_EQ(result.Confirmed, row.Confirmed);
        EXPECT_EQ(result.Chosen, row.Confirmed ? of259 : L"");
        if (!row.Confirmed) {
            ASSERT_EQ(driver.Boxes().size(), 1u) << "the program's box alone, not the system's";
            EXPECT_NE(driver.Boxes()[0].Text.find(L"259"), std::wstring::npos) << Utf8FromWide(driver.Boxes()[0].Text);
            EXPECT_TRUE(driver.Boxes()[0].LinesFit) << Utf8FromWide(driver.Boxes()[0].Text);
        }
    }
}

// The dialog makes its path of the folder it shows and the name: a name that
// passes 259 characters with the folder is refused, whether typed or chosen
// from the list, also in a folder that passes them itself (whose files the
// dialog cannot list); the dialog stays open and says so.
TEST(SystemFileChooser, OpenRefusesANameThatMakesAPathLongerThan259WithTheFolder)
{
    TTemporaryDirectory directory;
    const fs::path folder = FolderOfLength(directory.Path(), 240);
    const std::wstring longName = L"links-of-a-folder-deep-down.html";
    const std::wstring beyond = L"section-beyond-the-limit";
    WriteWholeFile((folder / longName).string(), SampleList(1));
    WriteWholeFile((folder / "a.html").string(), SampleList(1));
    fs::create_directory(folder / beyond);
    ASSERT_GT(folder.wstring().size() + 1 + longName.size(), 259u);
    ASSERT_LT(folder.wstring().size() + 1 + std::wstring_view(L"a.html").size(), 259u);
    {
        std::wstring inner = L"\\\\?\\" + (folder / beyond / L"b.html").wstring();
        HANDLE file = CreateFileW(inner.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }

    struct TDeepCase {
        const char* Name;
        std::vector<TStep> Steps;
        bool Confirmed;
        std::wstring Chosen;
    };
    const TDeepCase cases[] = {
        { "NameTyped", { { Type, folder.wstring() }, { Type, longName } }, false, L"" },
        { "NameChosenFromTheList", { { Type, folder.wstring() }, { Choose, longName } }, false, L"" },
        { "NameTypedInAFolderBeyondTheLimit", { { Type, folder.wstring() }, { Choose, beyond }, { Type, L"b.html" } },
            false, L"" },
        { "ShorterNameInTheSameFolderOpens", { { Type, folder.wstring() }, { Type, L"a.html" } }, true,
            (folder / "a.html").wstring() },
    };
    for (const TDeepCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TFileChooserState state;
        TOpenDialogDriver driver(row.Steps);
        TChooserResult result = OpenChooser(state);
        ASSERT_TRUE(driver.SawDialog());
        EXPECT_EQ(result.Confirmed, row.Confirmed);
        EXPECT_EQ(result.Chosen, row.Chosen);
        if (!row.Confirmed) {
            ASSERT_EQ(driver.Boxes().size(), 1u);
            EXPECT_NE(driver.Boxes()[0].Text.find(L"259"), std::wstring::npos) << Utf8FromWide(driver.Boxes()[0].Text);
            EXPECT_TRUE(driver.Boxes()[0].LinesFit) << Utf8FromWide(driver.Boxes()[0].Text);
        }
    }
}

}
