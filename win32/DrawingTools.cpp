/*
 * Turns the layout's colours and fonts into GDI values. Colours are worked out at each call, while
 * fonts and brushes are looked up in two maps and created only when missing. The maps own the
 * handles: callers borrow them and must not delete them.
 */
#include "win32/DrawingTools.h"

#include "platform/WindowsText.h"

#include <stdexcept>

COLORREF SystemColor(const TColor& color, COLORREF inherited)
{
    switch (color.Role) {
    case TColorRole::Inherited:
        return inherited;
    case TColorRole::ButtonFace:
        return GetSysColor(COLOR_BTNFACE);
    case TColorRole::WindowText:
        return GetSysColor(COLOR_WINDOWTEXT);
    case TColorRole::Red:
        return RGB(255, 0, 0);
    case TColorRole::White:
        return RGB(255, 255, 255);
    case TColorRole::Rgb:
        // Taken apart byte by byte because a COLORREF keeps red in its low byte: 0xFF8000 gives
        // RGB(255, 128, 0).
        return RGB((color.Rgb >> 16) & 0xFF, (color.Rgb >> 8) & 0xFF, color.Rgb & 0xFF);
    }
    return inherited;
}

TFont ResolvedFont(const TFont& own, const TFont& parent)
{
    // An empty face, a height of 0 and a charset of 0 count as unsaid; Bold has no such value, so
    // it is never inherited.
    return {
        own.Face.empty() ? parent.Face : own.Face,
        own.Height != 0 ? own.Height : parent.Height,
        own.Bold,
        own.Charset != 0 ? own.Charset : parent.Charset,
    };
}

TDrawingTools::~TDrawingTools()
{
    for (auto& [key, font] : Fonts_)
        DeleteObject(font);
    for (auto& [color, brush] : Brushes_)
        DeleteObject(brush);
}

HFONT TDrawingTools::Font(const TFont& font)
{
    auto key = std::make_tuple(std::string(font.Face), font.Height, font.Bold, font.Charset);
    if (auto found = Fonts_.find(key); found != Fonts_.end())
        return found->second;
    // A negative height asks for the character height in pixels, as the
    // layout gives it.
    HFONT made = CreateFontW(-font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
        static_cast<DWORD>(font.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
        DEFAULT_PITCH | FF_DONTCARE, WideFromUtf8(font.Face).c_str());
    // Thrown before the map is touched, so a font that failed is tried again at the next call.
    if (!made)
        throw std::runtime_error("cannot create the font " + std::string(font.Face));
    Fonts_.emplace(key, made);
    return made;
}

HBRUSH TDrawingTools::Brush(COLORREF color)
{
    if (auto found = Brushes_.find(color); found != Brushes_.end())
        return found->second;
    HBRUSH made = CreateSolidBrush(color);
    Brushes_.emplace(color, made);
    return made;
}
