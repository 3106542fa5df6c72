#pragma once

// How panels and labels paint their caption: on their own background, one
// or more lines aligned as the layout says, kept the inset away from the left
// and right edges, the block vertically centred.

#include "form/Form1Layout.h"
#include "win32/Win32Api.h"

#include <string>

struct TCaptionLook {
    COLORREF Background;
    COLORREF Text;
    HFONT Font;
    TTextAlignment Alignment;
    int Inset; // pixels, at the left and at the right
};

void PaintCaption(HDC context, const RECT& area, const std::wstring& text, const TCaptionLook& look);
