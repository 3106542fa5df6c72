#pragma once

// Reads a browser's bookmark file (the "Netscape bookmark file" that Chrome,
// Edge, Firefox, Internet Explorer and Safari export as HTML) as a source of
// links: every <A HREF> with an http or https address, its title, the <DD>
// description after it, the names of the <H3> folders around it and its
// ADD_DATE. Bookmarks of other schemes (javascript:, place:, ...) and
// separators are left out and listed, never an error, and so is nothing
// else: a link without a date, a folder without a name or a link twice in
// the file all read. The tags come from TMarkupTokens, which keeps only the
// attributes asked for; this layer knows what they mean, the folders and
// which link a description belongs to. Knows nothing of links.db.

#include "platform/ByteStream.h"
#include "conversion/base/Conversion.h"
#include "conversion/bookmarks/HtmlEntities.h"
#include "conversion/base/LinkSource.h"
#include "conversion/bookmarks/MarkupEncoding.h"
#include "conversion/bookmarks/MarkupTokens.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether the run places links by their folders (a site import), or uses
// no folder (a plain run, the windows): then a link is never left out for
// its folder, too deep or too long, and comes with none.
enum class TFolderUse { Placed, Unused };

class TBookmarkFileReader final : public TLinkSource {
public:
    // No value of a link is longer, and neither is its folder path: a link
    // with a longer one is left out (TooLong, FolderTooLong), so that memory
    // stays bounded.
    static constexpr size_t MaxValueLength = MaxLineLength;
    // Folders nested deeper than this leave their links out (TooDeep).
    static constexpr size_t MaxFolderDepth = 1000;

    // A smaller buffer serves tests and fuzzers that make tags cross refills.
    explicit TBookmarkFileReader(size_t bufferSize = TMarkupTokens::BufferSize, TFolderUse folders = TFolderUse::Placed);

    // Never fails by itself: a source that cannot be opened leaves the
    // reader unopened, and its first use throws.
    void Open(const TSourceOpener& opener) override;
    void Open(std::unique_ptr<TByteSource> source);

    bool AtEnd() const override;

    // The next web link, its values valid until the next ReadLink or Close;
    // false at the end of the file. Throws ELinkConversionError
    // (NoLinkInInput) for a file that holds no web link at all, and what
    // the source throws.
    bool ReadLink(TLinkText& link) override;

    // The line of the link's "<A".
    int64_t LinkLine() const override { return LinkLine_; }

    // No entry is malformed: whatever a tag holds, it reads or is left out.
    void ResumeAfterMalformedLink() override { }

    void Close() override;
    std::optional<TFileIdentity> Identity() const override { return Tokens_.Identity(); }
    const std::vector<TInputWarning>& Warnings() const override { return Warnings_; }
    const TLeftOutEntries& LeftOut() const override { return LeftOut_; }
    // The META charset's name; else "UTF-8" unless the first bytes are not
    // valid UTF-8.
    std::optional<std::string> ValuesCharset() const override;
    bool GivesDatesAdded() const override { return true; }

private:
    // Where the tokens read stand: what the text that comes belongs to.
    enum class TPlace { Between, Title, AfterAnchor, Description, FolderName };

    void ThrowIfUnopened() const;
    TMarkupTokenKind TakeToken();
    void Hold(TMarkupTokenKind kind);
    bool Handle(TMarkupTokenKind kind, TLinkText& link);
    void HandleBetween(TMarkupTokenKind kind);
    void EndFolderName();
    void BeginAnchor();
    void OpenFolder();
    void CloseFolder();
    void TakeCharset();
    void GatherText(std::string& gathered, bool& tooLong) const;
    void TakeText(std::string_view gathered, std::string& value, TEntityUse use = TEntityUse::Text);
    bool FinishAnchor(TLinkText& link);
    void LeaveOut(int64_t line, TLeftOutKind kind, std::string scheme = {});
    TTextEncoding Encoding() const;

    TMarkupTokens Tokens_;
    TFolderUse Folders_;
    TEncodingSniff* Sniff_ = nullptr; // owned by Tokens_
    std::optional<ELinkConversionError> OpenFailure_;
    std::optional<TTextEncoding> CharsetEncoding_;
    std::string CharsetName_; // as the META tag names it
    // The current token waits to be handled again, in the place the last
    // one left.
    bool TokenPending_ = false;
    TMarkupTokenKind PendingKind_ = TMarkupTokenKind::End;
    bool Ended_ = false;
    TPlace Place_ = TPlace::Between;
    int64_t LinksRead_ = 0;

    // The anchor being read.
    int64_t AnchorLine_ = 0;
    std::string Href_;
    bool AnchorTooLong_ = false;
    std::optional<int64_t> AnchorAddedAt_;
    std::string TitleText_;
    std::string DescriptionText_;

    // The folders: the path of the <DL> lists open, each level the length
    // of the path before it; a name waits for the <DL> after its <H3>.
    std::string FolderText_;
    bool FolderTextTooLong_ = false;
    std::optional<std::string> PendingFolder_;
    bool PendingFolderTooLong_ = false;
    bool FolderMarkedRoot_ = false; // the <H3> being read
    bool PendingFolderMarkedRoot_ = false;
    bool FolderIsToolbar_ = false; // the <H3> being read
    bool PendingFolderIsToolbar_ = false;
    // The depth of the list that holds the first toolbar folder of the
    // file's first level, while that list is open.
    std::optional<size_t> ToolbarLevel_;
    std::string FolderPath_;
    struct TFolderLevel {
        size_t PathLength;
        bool TooLong;
        bool MarkedRoot = false;
    };
    std::vector<TFolderLevel> Levels_;
    int64_t LevelsTooDeep_ = 0;
    int64_t LevelsTooLong_ = 0;

    // The values of the link delivered last.
    std::string Url_;
    std::string Title_;
    std::string Description_;
    int64_t LinkLine_ = 0;
    std::string Collapsed_; // a text before its references are decoded

    std::vector<TInputWarning> Warnings_;
    TLeftOutEntries LeftOut_;
};
