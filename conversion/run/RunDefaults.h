#pragma once

// The values a run takes for the four record fields when none is given: the
// window's start texts and the command line's defaults, UTF-8. It holds no
// default for the start number or the input path, which have none, nor the
// date of a directory import, which is the day's. No code page: every front
// end converts these texts into its own before they reach a record.

#include <string_view>

struct TRunDefaults {
    std::string_view EntryDate;
    std::string_view Category;
    std::string_view ContactName;
    std::string_view ContactEmail;
};

// constexpr, so that the window's layout table holds these very texts.
constexpr TRunDefaults RunDefaults()
{
    return { "2001년-02월-01일", "WebSource", "Site Editor", "site@example.com" };
}
