#include "form/Form1Layout.h"

#include "platform/UnrepresentableText.h"

#include "conversion/run/RunDefaults.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

using enum TControlKind;
// TDock gets no using enum, because its Right would clash with the Right of TTextAlignment.
constexpr TDock NoDock = TDock::None;
using enum TTextAlignment;

// The record fields start with the texts a run takes when none is given.
constexpr TRunDefaults Defaults = RunDefaults();

constexpr std::string_view SampleText
    = "<a href=http://www.example.com/><b>예제</b></a>\n"
      "예제 사이트입니다.<br>\n"
      "<a href=http://example.org/><b>링크</b></a>\n"
      "링크 모음입니다.<br>\n"
      "그리고 문서끝은 공백이 없어야합니다.";

// Places count from the parent's corner, and tab orders start again at 0 inside GroupBox1. The
// docked controls fill the client area exactly: 187 + 501 is its width of 688, 181 + 273 its
// height of 454. A changed size has to be carried through these sums.
constexpr TControlLayout Controls[] = {
    { "Panel6", Panel, "", 12, 10, 49, 19, NoDock, 14, "시작 N:", Right },
    { "Edit6", Edit, "", 60, 10, 115, 20, NoDock, 0, "" },
    { "Panel4", Panel, "", 12, 30, 49, 19, NoDock, 13, "이름:", Right },
    { "Edit3", Edit, "", 60, 30, 115, 20, NoDock, 1, Defaults.ContactName },
    { "Panel3", Panel, "", 12, 50, 49, 19, NoDock, 12, "매일:", Right },
    { "Edit2", Edit, "", 60, 50, 115, 20, NoDock, 2, Defaults.ContactEmail },
    { "Panel2", Panel, "", 12, 70, 49, 19, NoDock, 11, "분류명:", Right },
    { "Edit1", Edit, "", 60, 70, 115, 20, NoDock, 3, Defaults.Category },
    { "Panel1", Panel, "", 12, 90, 49, 19, NoDock, 10, "입력일:", Center },
    { "Edit4", Edit, "", 60, 90, 115, 20, NoDock, 4, Defaults.EntryDate },
    { "Panel5", Panel, "", 12, 110, 163, 19, NoDock, 5, "파일을 선택하세요... (Click)", Center },
    { "Edit5", Edit, "", 12, 130, 163, 20, NoDock, 6, "" },
    { "Button1", Button, "", 12, 154, 165, 21, NoDock, 7, "Quorvane", Center },
    { "Memo1", Memo, "", 0, 181, 688, 273, TDock::Bottom, 8, "" },
    { "GroupBox1", GroupBox, "", 187, 0, 501, 181, TDock::Right, 9, "" },
    { "Label1", Label, "GroupBox1", 6, 22, 488, 12, NoDock, -1,
        "이 프로그램은 HTML 을 LINKS 2.5 형식의 DB 로 변화 시켜주는 유틸리티입니다.", Left, {}, {},
        { {}, 0, true, 0 }, true },
    { "Label2", Label, "GroupBox1", 2, 42, 497, 26, TDock::Bottom, -1, "HTML 데이타 형식은 다음과 같아야 합니다.", Left,
        { TColorRole::Red }, { TColorRole::White }, { {}, 0, true, 0 } },
    // The sample stands on the caption-text colour of the Windows the window
    // was drawn on, white. Today's schemes may make that colour black, which
    // would swallow the sample's black text, so both windows paint white.
    { "Label3", Label, "GroupBox1", 2, 68, 497, 111, TDock::Bottom, -1, SampleText, Right, { TColorRole::White } },
    { "Panel7", Panel, "GroupBox1", 10, 76, 139, 97, NoDock, 0, "Velmoth.", Center, { TColorRole::Rgb, 0xFF869B },
        { TColorRole::WindowText }, { FormFontFace, 16, true, HangeulCharset } },
};

constexpr TFieldSetting Fields[] = {
    { "Edit6", [](TFieldTexts& f) { return &f.StartNumber; }, "start number" },
    { "Edit5", [](TFieldTexts& f) { return &f.InputPath; }, "file name" },
    { "Edit4", [](TFieldTexts& f) { return &f.Values.EntryDate; }, "date" },
    { "Edit1", [](TFieldTexts& f) { return &f.Values.Category; }, "category" },
    { "Edit3", [](TFieldTexts& f) { return &f.Values.ContactName; }, "name" },
    { "Edit2", [](TFieldTexts& f) { return &f.Values.ContactEmail; }, "e-mail" },
};

constexpr TFormLayout Layout {
    "Quorvane Version ㄱ.ㄱ",
    688,
    454,
    { TColorRole::ButtonFace },
    { FormFontFace, 12, false, HangeulCharset },
    Controls,
    "HTML|*.HTML|HTM|*.HTM|TEXT|*.TXT|All Files|*.*",
    "Edit6",
    TFrame::FixedDialog,
    TPosition::DesktopCentre,
    Fields,
    4,
};

}

bool TakesFocus(TControlKind kind)
{
    return kind == Edit || kind == Button || kind == Memo;
}

int TextInset(const TControlLayout& control)
{
    // Label2 fills a band and gets 4 pixels; Label1 is sized to its text and gets 0.
    bool caption = control.Kind == Panel || (control.Kind == Label && !control.AutoSize);
    return caption ? Layout.CaptionInset : 0;
}

const TControlLayout& TFormLayout::Control(std::string_view name) const
{
    // Controls is the member span here, which hides the file's table of the same name. The match
    // is exact, letter case included.
    auto found = std::find_if(Controls.begin(), Controls.end(), [&](const TControlLayout& control) { return control.Name == name; });
    if (found == Controls.end())
        throw std::out_of_range("no control named " + std::string(name));
    return *found;
}

const TFormLayout& Form1Layout()
{
    return Layout;
}

TFieldTexts TextsOfFields(const std::function<std::string(std::string_view control)>& textOf)
{
    TFieldTexts fields;
    for (const TFieldSetting& field : Layout.Fields) {
        try {
            *field.Text(fields) = textOf(field.Control);
        } catch (const EUnrepresentableText& failure) {
            throw EFieldNotHeld(field.Name, failure.CodePage());
        }
    }
    return fields;
}

TPoint CentredOrigin(int desktopWidth, int desktopHeight, int windowWidth, int windowHeight)
{
    // A window 700 wide on a desktop of 1920 starts at 610. On one of 640 the half difference is
    // -30, and 0 keeps the left edge, and likewise the top, on the desktop.
    return { std::max(0, (desktopWidth - windowWidth) / 2), std::max(0, (desktopHeight - windowHeight) / 2) };
}
