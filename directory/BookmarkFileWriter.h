#pragma once

// Writes a bookmark file as browsers write and read it: the DOCTYPE, the
// comment, a META charset, <TITLE> and <H1>, then one <DL><p> list holding
// the folders, nested <DT><H3> each with its own <DL><p>, and one
// <DT><A HREF="..." ADD_DATE="..."> line per link, a <DD> line after it for
// a description. Tags in capitals, attributes in double quotes, four spaces
// a level. Links come folder by folder, each folder's once. Every folder and
// link lies in one root folder marked as the browsers' other bookmarks
// (UNFILED_BOOKMARKS_FOLDER), so that a reader takes that one for the
// browser's root and never a folder of the links, whatever its name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TBookmarkFileWriter {
public:
    using TOutput = std::function<void(std::string_view bytes)>;

    // `charset` is what the META tag names ("UTF-8").
    TBookmarkFileWriter(TOutput output, std::string_view charset);

    // The root folder's name, what browsers call the folder it stands for.
    static constexpr std::string_view RootFolder = "Other bookmarks";

    // The folder of the links that follow, its names joined with "/"; empty
    // for the root folder. Opens and closes the folders on the way.
    void EnterFolder(std::string_view path);
    // A link of the folder entered last; the values as text (not HTML), the
    // date added in seconds since 1970 where there is one. Folder names,
    // titles and descriptions are written with "<" and ">" as "&lt;" and
    // "&gt;", a line break as a space, and "&" as "&amp;" unless it begins a
    // character reference as browsers read one in text (&amp; &#39; &#x27;,
    // and those they take without ";": &copy 2020, &#39), so that text that
    // is HTML already, as the directory's pages show it, is shown as it was.
    void AddLink(std::string_view url, std::string_view title, std::string_view description,
        std::optional<int64_t> addedAt);
    // Closes the folders and the top list and writes out what is held.
    void Finish();

private:
    void Indent();
    void Flush();

    TOutput Output_;
    std::string Buffer_;
    std::vector<std::string> Open_; // the names of the folders open
    std::string Entered_;           // the path entered last
};
