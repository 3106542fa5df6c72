#pragma once

// The start texts of the main window's four record fields and the
// application's title, UTF-8: what the window shows when it opens, what the
// command line writes when it is not given a value, and the caption of the
// application's exception box. The start number and the input path start
// empty and are not here. No code page: every front end converts these
// texts itself.

#include <string_view>

struct TForm1Defaults {
    std::string_view EntryDate;    // Edit4
    std::string_view Category;     // Edit1
    std::string_view ContactName;  // Edit3
    std::string_view ContactEmail; // Edit2
    // The task bar's entry and the exception box's caption; the blank
    // belongs to it.
    std::string_view ApplicationTitle;
};

// constexpr, so that the layout's table shows these very texts.
constexpr TForm1Defaults Form1Defaults()
{
    return { "2001년-02월-01일", "WebSource", "Site Editor", "site@example.com", "Quorvane " };
}
