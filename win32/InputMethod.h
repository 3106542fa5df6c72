#pragma once

// The keyboard layout that the text controls ask for: when one of them gets
// the focus, the Korean layout "한국어(한글)" becomes the active one if the
// system has it installed (its open or closed state is left alone); when the
// focus leaves, the system's default layout comes back. On a system without
// the Korean layout nothing changes.

#include "win32/Win32Api.h"

#include <span>

inline constexpr LANGID KoreanLanguage = 0x0412;

// The installed layout of the language, or nullptr when none is installed.
HKL FindLayout(std::span<const HKL> installed, LANGID language);

class TInputMethodRequest {
public:
    explicit TInputMethodRequest(LANGID language = KoreanLanguage);

    void ControlFocused();
    void ControlLeft();

private:
    LANGID Language_;
    bool Switched_ = false;
    HKL Before_ = nullptr;
};
