/*
 * Switches the calling thread's keyboard layout when a text control gains the focus.
 * ControlFocused records a successful switch, and ControlLeft acts only on that record, so a focus
 * change that switched nothing also restores nothing.
 */
#include "win32/InputMethod.h"

#include <vector>

HKL FindLayout(std::span<const HKL> installed, LANGID language)
{
    for (HKL layout : installed) {
        // The low word of a layout handle is its input language: 0x04120412 yields 0x0412.
        if (LOWORD(reinterpret_cast<UINT_PTR>(layout)) == language)
            return layout;
    }
    return nullptr;
}

namespace {

std::vector<HKL> InstalledLayouts()
{
    std::vector<HKL> layouts(static_cast<size_t>(GetKeyboardLayoutList(0, nullptr)));
    layouts.resize(static_cast<size_t>(GetKeyboardLayoutList(static_cast<int>(layouts.size()), layouts.data())));
    return layouts;
}

HKL DefaultLayout()
{
    HKL layout = nullptr;
    if (!SystemParametersInfoW(SPI_GETDEFAULTINPUTLANG, 0, &layout, 0))
        return nullptr;
    return layout;
}

}

TInputMethodRequest::TInputMethodRequest(LANGID language)
    : Language_(language)
{
}

void TInputMethodRequest::ControlFocused()
{
    std::vector<HKL> installed = InstalledLayouts();
    HKL wanted = FindLayout(installed, Language_);
    if (!wanted)
        return;
    // Must be read before activation, which would make the new layout the current one.
    HKL before = GetKeyboardLayout(0);
    if (!ActivateKeyboardLayout(wanted, 0))
        return;
    Switched_ = true;
    Before_ = before;
}

void TInputMethodRequest::ControlLeft()
{
    if (!Switched_)
        return;
    Switched_ = false;
    // Where the system names no default (Wine), the layout from before the
    // switch stands for it.
    HKL layout = DefaultLayout();
    ActivateKeyboardLayout(layout ? layout : Before_, 0);
}
