#pragma once

// How panels and labels paint their caption: on their own background, one
// or more lines aligned as the layout says, the block vertically centred.

#include "form/Form1Layout.h"
#include "win32/Win32Api.h"

#include <string>

struct TCaptionLook {
    COLORREF Background;
    COLORREF Text;
    HFONT Font;
    TTextAlignment Alignment;
};

void PaintCaption(HDC context, const RECT& area, const std::wstring& text, const TCaptionLook& look);
