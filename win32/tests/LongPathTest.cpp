#include "conversion/run/RunConversion.h"
#include "platform/WindowsFile.h"
#include "tests/TestSupport.h"
#include "win32/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

// The Windows file layers open a path of any length: the ANSI file functions
// that they used to call stop at 260 characters, and a user's folders may go
// deeper than that.

namespace {

namespace fs = std::filesystem;

struct TPathCase {
    const char* Name;
    UINT CodePage; // 0: any ANSI code page
    std::string Typed;
    std::wstring Opened;
};

TEST(ExtendedLengthPath, MakesThePathWholeAndPutsTheLongFormInFront)
{
    const std::wstring here = fs::current_path().wstring();
    const TPathCase cases[] = {
        { "DrivePath", 0, "C:\\lists\\links.html", L"\\\\?\\C:\\lists\\links.html" },
        { "SlashesAndDots", 0, "C:/lists/./old/../links.html", L"\\\\?\\C:\\lists\\links.html" },
        { "TrailingDotsAndBlanksDropped", 0, "C:\\lists\\links.html. ", L"\\\\?\\C:\\lists\\links.html" },
        { "Share", 0, "\\\\server\\share\\lists\\links.html", L"\\\\?\\UNC\\server\\share\\lists\\links.html" },
        { "RelativeToTheCurrentDirectory", 0, "lists\\links.db", L"\\\\?\\" + here + L"\\lists\\links.db" },
        { "AlreadyInTheLongForm", 0, "\\\\?\\C:\\lists\\..\\links.html", L"\\\\?\\C:\\lists\\..\\links.html" },
        { "Device", 0, "NUL", L"\\\\.\\NUL" },
        { "Empty", 0, "", L"" },
        { "KoreanNameInCodePage949", 949, "C:\\\xC7\xD1\xB1\xDB.html", L"\\\\?\\C:\\한글.html" },
    };
    for (const TPathCase& row : cases) {
        if (row.CodePage != 0 && row.CodePage != GetACP())
            continue;
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ExtendedLengthPath(row.Typed), row.Opened);
    }
}

class TCurrentDirectory {
public:
    explicit TCurrentDirectory(const fs::path& path)
        : Before_(fs::current_path())
    {
        fs::current_path(path);
    }
    ~TCurrentDirectory() { fs::current_path(Before_); }
    TCurrentDirectory(const TCurrentDirectory&) = delete;
    TCurrentDirectory& operator=(const TCurrentDirectory&) = delete;

private:
    fs::path Before_;
};

// The list and links.db in the same deep folder, named in full and relative
// to the current directory: the first run creates links.db, the second
// appends to it.
TEST(LongPaths, RunReadsTheListAndAppendsToLinksDbBeyondTheAnsiLimit)
{
    TTemporaryDirectory directory;
    TDeepDirectory deep(directory.Path());
    deep.Write("list.html", SampleList(2));
    ASSERT_GT((deep / "links.db").size(), 300u);
    TCurrentDirectory inside(directory.Path());
    struct TNaming {
        const char* Name;
        std::string Folder;
        int32_t StartNumber;
    };
    const TNaming namings[] = {
        { "InFull", deep.Path(), 0 },
        { "RelativeToTheCurrentDirectory", deep.BelowBase(), 10 },
    };
    std::string expected;
    for (const TNaming& row : namings) {
        SCOPED_TRACE(row.Name);
        const TRecordValues values { "2001-02-01", "News", "Editor", "e@example.com" };
        TRunRequest request = WindowRunRequest({ .InputPath = row.Folder + "\\list.html", .Values = values });
        request.LinksDbPath = row.Folder + "\\links.db";
        TRecordingView view;
        TRunSummary summary = RunAsWindow(request, std::to_string(row.StartNumber), view);
        EXPECT_TRUE(summary.Succeeded()) << (summary.Failure ? summary.Failure->Reason : "");
        EXPECT_EQ(view.Calls, SucceededRunCalls(SampleLogLines(2)));
        expected += SampleRecords(2, row.StartNumber + 1, values);
        EXPECT_EQ(deep.Read("links.db"), expected);
    }
}

}
