#pragma once

// The application's title, UTF-8: the task bar's entry and the caption of
// the application's exception box. It is not the main window's caption,
// which the layout holds, and no run writes it. No code page: every window
// converts it itself.

#include <string_view>

// The blank belongs to it.
inline constexpr std::string_view ApplicationTitle = "Quorvane ";
