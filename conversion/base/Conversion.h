#pragma once

// The shared types of a conversion run. Every string here is a byte string:
// 8-bit text in the system code page, held and compared byte by byte and
// never converted between encodings.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Lines of the link list are read whole up to this many bytes before their
// LF; a longer line is malformed.
inline constexpr size_t MaxLineLength = 1024 * 1024;

// How links.db's lines end: CR LF as the platform's text mode writes them,
// or LF as a directory's scripts write them on a Unix host.
enum class TLineEnd { CrLf, Lf };

// A link's values where they lie, in the buffer they were read into or in a
// record: valid as long as those bytes are.
struct TLinkText {
    std::string_view Url;
    std::string_view Title;
    std::string_view Description;
    // The values known to hold no byte a record escapes ("|", LF, CR), which
    // can then be copied as they are.
    enum : uint8_t { PlainUrl = 1, PlainTitle = 2, PlainDescription = 4 };
    uint8_t PlainValues = 0;
    // What a source other than the two-line list may carry: the folder path
    // joined with "/", outermost first, and the date the link was added, in
    // seconds since 1970. Empty for the list.
    std::string_view Folder;
    // The outermost folder of Folder is one a browser marks as its own root
    // (its bookmarks bar or toolbar, its other bookmarks).
    bool OutermostFolderIsRoot = false;
    std::optional<int64_t> AddedAt;
    // The record's own category and date, as an import makes them of the
    // folder and the date added; empty: the run's.
    std::string_view Category;
    std::string_view Date;

    TLinkText() = default;
    TLinkText(std::string_view url, std::string_view title, std::string_view description)
        : Url(url)
        , Title(title)
        , Description(description)
    {
    }
};

// The values every record of a run takes as the user gave them, beside a
// link's own; any of them may be empty.
struct TRecordValues {
    std::string EntryDate;
    std::string Category;
    std::string ContactName;
    std::string ContactEmail;
};

// What went wrong, for the messages of the command line; the window shows
// one fixed box whatever the kind.
enum class TFailureKind {
    InvalidStartNumber,
    InputNotOpened,
    InputReadFailed,
    NoLinkInInput,
    MissingHttpMarker,
    MissingBoldTag,
    LineTooLong,
    DbNotOpened,
    DbEndUnreadable,
    DbReadFailed,
    DbWriteFailed,
    DbReplaced,
    InputIsLinksDb,
};

// What the reader takes as the format says, though it likely is not what the
// list's author meant; the command line warns of it.
enum class TInputWarningKind {
    LoneCarriageReturn,     // dropped, so the text on both sides of it joined
    DescriptionLineMissing, // the input ended after an anchor line
    UnclosedComment,        // a comment opened here ran to the end of the input
    LooksLikeBookmarkFile,  // read as a list, its tags are a bookmark file's
};

struct TInputWarning {
    TInputWarningKind Kind;
    int64_t Line; // the line it concerns, counted from 1

    friend bool operator==(const TInputWarning&, const TInputWarning&) = default;
    // "a lone CR was dropped ...", for people.
    std::string Describe() const;
};

// The failure of the reader, the writer and the start number. It names its
// kind, the input line where one applies, and a detail such as the system's
// reason; none of it reaches the window.
class ELinkConversionError : public std::runtime_error {
public:
    explicit ELinkConversionError(TFailureKind kind, const std::string& detail = {}, int64_t line = 0);

    TFailureKind Kind() const { return Kind_; }
    // The input line the failure concerns, counted from 1; 0 where none applies.
    int64_t Line() const { return Line_; }
    void SetLine(int64_t line) { Line_ = line; }


private:
    TFailureKind Kind_;
    int64_t Line_;
};
