#pragma once

// The layout of the main window, Form1: the window's own settings and every
// control with its place, tab order, start text, alignment, colours and font.
// Both windows build themselves from this one table; texts are UTF-8. The
// record fields' start texts are the run's defaults (conversion/RunDefaults.h).

#include "conversion/base/Conversion.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <stdexcept>
#include <string>
#include <string_view>

enum class TControlKind { Button, Memo, GroupBox, Label, Panel, Edit };
enum class TDock { None, Bottom, Right };
enum class TTextAlignment { Left, Center, Right };

enum class TColorRole {
    Inherited,   // the parent's colour
    ButtonFace,  // the system's button face
    WindowText,  // the system's window text
    Red,
    White,
    Rgb,         // the value in TColor::Rgb
};

struct TColor {
    TColorRole Role = TColorRole::Inherited;
    uint32_t Rgb = 0; // 0xRRGGBB
};

struct TFont {
    std::string_view Face;
    int Height = 0;    // character height in pixels; 0 inherits the parent's font
    bool Bold = false;
    int Charset = 0;   // Windows character set
};

inline constexpr std::string_view FormFontFace = "굴림";
inline constexpr int HangeulCharset = 129;

struct TControlLayout {
    std::string_view Name;
    TControlKind Kind;
    std::string_view Parent; // empty: the window itself
    int Left, Top, Width, Height;
    TDock Dock;
    int TabOrder;
    std::string_view Text;
    TTextAlignment Alignment = TTextAlignment::Left;
    TColor Background {};
    TColor Foreground {};
    TFont Font {};
    // The control takes the size of its text in its font, from its place, as
    // far as its parent's inner area allows; Width and Height are what it
    // had at the window's font on its first platform.
    bool AutoSize = false;
};

// Edit fields, the button and the log take the focus; panels, labels and
// the group box never do.
bool TakesFocus(TControlKind kind);

// The pixels between the control's left and right edges and its text, as
// the layout's CaptionInset gives them to panels and labels; none for others.
int TextInset(const TControlLayout& control);

// How the window is framed; each window turns it into its toolkit's frame.
enum class TFrame {
    FixedDialog, // a title bar with the program's icon, the caption and a close box only: no resizing
};
// Where the window stands when it is first shown.
enum class TPosition {
    DesktopCentre, // centred on the desktop, the area spanning all monitors (CentredOrigin)
};

// What the window's six fields hold as the user typed them; any may be empty.
struct TFieldTexts {
    std::string StartNumber;
    std::string InputPath;
    TRecordValues Values;
};

// The text an edit field carries to the run.
struct TFieldSetting {
    std::string_view Control;
    std::string* (*Text)(TFieldTexts& fields);
    // As a message names it, in ASCII, which every code page holds.
    std::string_view Name;
};

// A field whose text the system's code page cannot hold, which would reach
// links.db changed.
class EFieldNotHeld : public std::runtime_error {
public:
    EFieldNotHeld(std::string_view field, unsigned codePage)
        : std::runtime_error("the " + std::string(field) + " holds characters that the system's code page "
              + std::to_string(codePage) + " cannot hold: nothing was written")
    {
    }
};

struct TFormLayout {
    std::string_view Caption;
    int ClientWidth, ClientHeight;
    TColor Background;
    TFont Font;
    std::span<const TControlLayout> Controls;
    std::string_view FileFilter;      // "name|pattern|name|pattern..."
    std::string_view FirstFocus;
    TFrame Frame;
    TPosition Position;
    std::span<const TFieldSetting> Fields;
    // How far the text of a panel or of a label that fills a band stands in
    // from the control's left and right edges, a panel's bevel among those
    // pixels. A label sized to its text has no room to spare.
    int CaptionInset;

    // Throws std::out_of_range for a name the layout does not hold.
    const TControlLayout& Control(std::string_view name) const;
};

const TFormLayout& Form1Layout();

// The run's values as the fields hold them, each field's text as `textOf`
// gives it for the field's name; throws EFieldNotHeld naming the field for
// EUnrepresentableText from `textOf`, and what else it throws.
TFieldTexts TextsOfFields(const std::function<std::string(std::string_view control)>& textOf);

// Where the window goes so that it stands centred on a desktop of the given
// size: half the difference each way, in whole pixels, never negative.
struct TPoint {
    int X, Y;
};
TPoint CentredOrigin(int desktopWidth, int desktopHeight, int windowWidth, int windowHeight);
