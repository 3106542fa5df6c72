#pragma once

// The fonts and brushes that the window paints with, made on first use from
// the layout's descriptions and deleted with the window. Knows nothing of
// which control uses which.

#include "form/Form1Layout.h"
#include "win32/Win32Api.h"

#include <map>
#include <string>
#include <tuple>

// The layout's colour as the system shows it now; Inherited gives `inherited`.
COLORREF SystemColor(const TColor& color, COLORREF inherited);

// A control's font with what it leaves unsaid taken from its parent's.
TFont ResolvedFont(const TFont& own, const TFont& parent);

class TDrawingTools {
public:
    TDrawingTools() = default;
    ~TDrawingTools();
    TDrawingTools(const TDrawingTools&) = delete;
    TDrawingTools& operator=(const TDrawingTools&) = delete;

    // Throws std::runtime_error when the system can make no such font.
    HFONT Font(const TFont& font);
    HBRUSH Brush(COLORREF color);

private:
    std::map<std::tuple<std::string, int, bool, int>, HFONT> Fonts_;
    std::map<COLORREF, HBRUSH> Brushes_;
};
