#pragma once

// Which reader takes an input: the two-line link list, a browser's bookmark
// file, or the one that the input's first bytes show.

#include "conversion/bookmarks/BookmarkFileReader.h"
#include "conversion/base/LinkSource.h"

#include <string_view>

enum class TInputFormat {
    LinkList,
    BookmarkFile,
    // A bookmark file when its first bytes say so, the link list otherwise.
    Recognized,
};

// Whether the bytes begin as a bookmark file does: "<!DOCTYPE
// NETSCAPE-Bookmark-file-1>" in any letter case, after an optional UTF-8
// byte-order mark and blank lines. An ordinary HTML page does not.
bool IsBookmarkFile(std::string_view firstBytes);

// How many bytes IsBookmarkFile is given at most: blank lines beyond them
// make no bookmark file.
inline constexpr size_t RecognitionLength = 4096;

// Makes the source for the format. A recognizing one opens the input, reads
// its first bytes and hands them, and the rest, to the reader they show.
// `folders`: whether the run places links by their folders; a plain run's
// reader leaves no link out for its folder.
TLinkSourceMaker LinkSourceMaker(TInputFormat format, TFolderUse folders = TFolderUse::Placed);
