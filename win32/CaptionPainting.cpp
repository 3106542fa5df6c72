/*
 * Fills the whole area with the background first and draws the text transparently over it, so an
 * empty caption still gets its background.
 */
#include "win32/CaptionPainting.h"

namespace {

UINT AlignmentFlags(TTextAlignment alignment)
{
    switch (alignment) {
    case TTextAlignment::Left:
        return DT_LEFT;
    case TTextAlignment::Center:
        return DT_CENTER;
    case TTextAlignment::Right:
        return DT_RIGHT;
    }
    return DT_LEFT;
}

}

void PaintCaption(HDC context, const RECT& area, const std::wstring& text, const TCaptionLook& look)
{
    SetBkColor(context, look.Background);
    ExtTextOutW(context, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
    if (text.empty())
        return;
    HGDIOBJ previousFont = SelectObject(context, look.Font);
    SetTextColor(context, look.Text);
    SetBkMode(context, TRANSPARENT);
    // DrawText centres a single line only; a block of lines is measured and
    // placed by hand.
    UINT flags = AlignmentFlags(look.Alignment) | DT_NOPREFIX;
    RECT placed = area;
    InflateRect(&placed, -look.Inset, 0);
    // DT_CALCRECT rewrites the rectangle it is given, so a copy is measured and `placed` keeps the
    // full width that the alignment needs.
    RECT measured = placed;
    int height = DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &measured, flags | DT_CALCRECT);
    // An area from 0 to 40 and a text 26 high give top 7 and bottom 33.
    placed.top = area.top + (area.bottom - area.top - height) / 2;
    placed.bottom = placed.top + height;
    DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &placed, flags);
    SelectObject(context, previousFont);
}
