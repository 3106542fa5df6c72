#pragma once

// The window procedure of a class that owns its HWND: the owner passed at
// creation is stored at WM_NCCREATE, forgotten at WM_NCDESTROY, and every
// message in between goes to its HandleMessage, with no exception crossing
// into the system. The owner befriends this template and keeps Handle_.

#include "win32/ExceptionDisplay.h"
#include "win32/Win32Api.h"

#include <stdexcept>
#include <string>

template <typename TOwner>
LRESULT CALLBACK ForwardToOwner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* owner = static_cast<TOwner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        owner->Handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    }
    auto* owner = reinterpret_cast<TOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!owner)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        owner->Handle_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return HandleShowingExceptions(window, 0, [&] { return owner->HandleMessage(message, wParam, lParam); });
}

// Registers an owner's window class once per process, with the arrow cursor
// and the given background; later calls find it registered. Throws
// std::runtime_error naming `what` when the system refuses.
template <typename TOwner>
void RegisterOwnedWindowClass(HINSTANCE instance, const wchar_t* name, HBRUSH background, const char* what)
{
    WNDCLASSEXW existing {};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, name, &existing))
        return;
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ForwardToOwner<TOwner>;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    if (!RegisterClassExW(&windowClass))
        throw std::runtime_error(std::string("cannot register ") + what);
}
