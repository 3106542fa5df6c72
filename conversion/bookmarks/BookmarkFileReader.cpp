#include "conversion/bookmarks/BookmarkFileReader.h"

#include "conversion/bookmarks/BookmarkDate.h"
#include "conversion/bookmarks/HtmlEntities.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The attributes kept, in the order of the tokenizer's list.
enum TKeptAttribute : size_t { Href, AddDate, Charset, Content, HttpEquiv, ToolbarFolder, UnfiledFolder, Id };

std::vector<std::string_view> KeptAttributes()
{
    return { "href", "add_date", "charset", "content", "http-equiv", "personal_toolbar_folder",
        "unfiled_bookmarks_folder", "id" };
}

// The ids Safari gives its own folders: the Reading List in its exports,
// the bar and the menu in its Bookmarks.plist, which tools copy.
bool IsSafariRootId(std::string_view id)
{
    return id == "com.apple.ReadingList" || id == "BookmarksBar" || id == "BookmarksMenu";
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) { return p == Lower(t); });
}

// The tags that begin or end an entry of the lists, and so end a title, a
// folder's name or a description that is not closed.
bool EndsAnEntry(TMarkupTokenKind kind, std::string_view name)
{
    static constexpr std::array<std::string_view, 7> starting { "a", "dd", "dl", "dt", "h1", "h3", "hr" };
    if (kind == TMarkupTokenKind::StartTag)
        return std::find(starting.begin(), starting.end(), name) != starting.end();
    return kind == TMarkupTokenKind::End
        || (kind == TMarkupTokenKind::EndTag && (name == "dl" || name == "h1" || name == "h3"));
}

// HTML text as shown: a run of spaces that holds a line break becomes one
// space, so that the lines of a description join, and the text is trimmed.
// Other spaces stay as written; zero bytes, which no text holds, go.
void CollapseLineBreaks(std::string_view text, std::string& out)
{
    out.clear();
    size_t at = 0;
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    while (at < text.size()) {
        if (!IsSpace(text[at])) {
            if (text[at] != '\0')
                out += text[at];
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && IsSpace(text[end]))
            ++end;
        if (end == text.size())
            break;
        std::string_view run = text.substr(at, end - at);
        if (run.find_first_of("\r\n") != std::string_view::npos)
            out += ' ';
        else
            out += run;
        at = end;
    }
}

// An address as a browser takes it from its attribute: tabs and line breaks
// inside dropped, spaces and control bytes around it trimmed.
void CleanAddress(std::string_view written, std::string& out)
{
    out.clear();
    for (char c : written) {
        if (c != '\t' && c != '\n' && c != '\r' && c != '\0')
            out += c;
    }
    auto isEdge = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    out.erase(out.begin(), std::find_if_not(out.begin(), out.end(), isEdge));
    out.erase(std::find_if_not(out.rbegin(), out.rend(), isEdge).base(), out.end());
}

bool IsWebAddress(std::string_view address)
{
    return StartsWithIgnoringCase(address, "http://") || StartsWithIgnoringCase(address, "https://");
}

// The scheme before the address's ":" in lower case, empty when it has none.
std::string SchemeOf(std::string_view address)
{
    constexpr size_t LongestScheme = 32;
    size_t colon = address.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon > LongestScheme)
        return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        char c = Lower(address[i]);
        bool letter = c >= 'a' && c <= 'z';
        bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other))
            return {};
        scheme += c;
    }
    return scheme;
}

}

TBookmarkFileReader::TBookmarkFileReader(size_t bufferSize, TFolderUse folders)
    : Tokens_(KeptAttributes(), MaxValueLength, bufferSize)
    , Folders_(folders)
{
}

void TBookmarkFileReader::Open(const TSourceOpener& opener)
{
    try {
        Open(opener());
    } catch (const ELinkConversionError& failure) {
        OpenFailure_ = failure;
    }
}

void TBookmarkFileReader::Open(std::unique_ptr<TByteSource> source)
{
    auto sniff = std::make_unique<TEncodingSniff>(std::move(source));
    Sniff_ = sniff.get();
    Tokens_.Open(std::move(sniff));
}

void TBookmarkFileReader::Close()
{
    Tokens_.Close();
    Sniff_ = nullptr;
}

void TBookmarkFileReader::ThrowIfUnopened() const
{
    if (Tokens_.IsOpen()) [[likely]]
        return;
    if (OpenFailure_)
        throw *OpenFailure_;
    throw ELinkConversionError(TFailureKind::InputNotOpened);
}

bool TBookmarkFileReader::AtEnd() const
{
    ThrowIfUnopened();
    return Ended_;
}

bool TBookmarkFileReader::ReadLink(TLinkText& link)
{
    ThrowIfUnopened();
    while (!Ended_) {
        if (Handle(TakeToken(), link))
            return true;
    }
    if (LinksRead_ == 0)
        throw ELinkConversionError(TFailureKind::NoLinkInInput);
    return false;
}

TMarkupTokenKind TBookmarkFileReader::TakeToken()
{
    if (std::exchange(TokenPending_, false))
        return PendingKind_;
    try {
        return Tokens_.Next();
    } catch (ELinkConversionError& failure) {
        failure.SetLine(Tokens_.Line());
        throw;
    }
}

void TBookmarkFileReader::Hold(TMarkupTokenKind kind)
{
    TokenPending_ = true;
    PendingKind_ = kind;
}

// Returns true when a web link was delivered into `link`.
bool TBookmarkFileReader::Handle(TMarkupTokenKind kind, TLinkText& link)
{
    std::string_view name = kind == TMarkupTokenKind::Text ? std::string_view() : Tokens_.TagName();
    switch (Place_) {
    case TPlace::Between:
        HandleBetween(kind);
        return false;
    case TPlace::Title:
        if (kind == TMarkupTokenKind::Text)
            GatherText(TitleText_, AnchorTooLong_);
        else if (kind == TMarkupTokenKind::EndTag && name == "a")
            Place_ = TPlace::AfterAnchor;
        else if (EndsAnEntry(kind, name)) {
            Place_ = TPlace::AfterAnchor;
            return Handle(kind, link);
        }
        return false;
    case TPlace::AfterAnchor:
        // A description belongs to the link right before it, whatever space
        // or markup other than an entry's stands between them.
        if (kind == TMarkupTokenKind::StartTag && name == "dd") {
            Place_ = TPlace::Description;
            return false;
        }
        if (!EndsAnEntry(kind, name))
            return false;
        Hold(kind);
        return FinishAnchor(link);
    case TPlace::Description:
        if (kind == TMarkupTokenKind::Text) {
            GatherText(DescriptionText_, AnchorTooLong_);
            return false;
        }
        // It runs to the next tag, whatever the tag.
        Hold(kind);
        return FinishAnchor(link);
    case TPlace::FolderName:
        if (kind == TMarkupTokenKind::Text)
            GatherText(FolderText_, FolderTextTooLong_);
        else if (kind == TMarkupTokenKind::EndTag && name == "h3")
            EndFolderName();
        else if (EndsAnEntry(kind, name)) {
            EndFolderName();
            Hold(kind);
        }
        return false;
    }
    return false;
}

void TBookmarkFileReader::HandleBetween(TMarkupTokenKind kind)
{
    if (kind == TMarkupTokenKind::End) {
        Ended_ = true;
        if (std::optional<int64_t> line = Tokens_.UnclosedCommentLine())
            Warnings_.push_back({ TInputWarningKind::UnclosedComment, *line });
        return;
    }
    if (kind == TMarkupTokenKind::Text)
        return;
    std::string_view name = Tokens_.TagName();
    if (kind == TMarkupTokenKind::EndTag) {
        if (name == "dl")
            CloseFolder();
        return;
    }
    if (name == "dl") {
        OpenFolder();
        return;
    }
    if (name == "meta") {
        TakeCharset();
        return;
    }
    // A folder's name waits for its list through its description only: an
    // empty folder is written with no list at all.
    if (name != "dd" && name != "p")
        PendingFolder_.reset();
    if (name == "a") {
        BeginAnchor();
        Place_ = TPlace::Title;
    } else if (name == "h3") {
        // The browsers mark their own root folders so: the bookmarks bar or
        // toolbar, the other bookmarks, Safari's Reading List.
        FolderIsToolbar_ = Tokens_.Attribute(ToolbarFolder).Present;
        FolderMarkedRoot_ = FolderIsToolbar_ || Tokens_.Attribute(UnfiledFolder).Present
            || IsSafariRootId(Tokens_.Attribute(Id).Value);
        FolderText_.clear();
        FolderTextTooLong_ = false;
        Place_ = TPlace::FolderName;
    } else if (name == "hr") {
        LeaveOut(Tokens_.Line(), TLeftOutKind::Separator);
    }
}

void TBookmarkFileReader::GatherText(std::string& gathered, bool& tooLong) const
{
    std::string_view piece = Tokens_.Text();
    size_t room = MaxValueLength - std::min(gathered.size(), MaxValueLength);
    if (piece.size() > room)
        tooLong = true;
    gathered.append(piece.substr(0, room));
}

void TBookmarkFileReader::TakeText(std::string_view gathered, std::string& value, TEntityUse use)
{
    CollapseLineBreaks(gathered, Collapsed_);
    value.clear();
    AppendDecoded(Collapsed_, use, Encoding(), value);
}

void TBookmarkFileReader::EndFolderName()
{
    PendingFolder_.emplace();
    // A folder's name becomes a category's, never markup on a page: it is
    // matched and shown as the browser shows it, "Tools & Toys".
    TakeText(FolderText_, *PendingFolder_, TEntityUse::Address);
    PendingFolderTooLong_ = FolderTextTooLong_;
    PendingFolderMarkedRoot_ = FolderMarkedRoot_;
    PendingFolderIsToolbar_ = FolderIsToolbar_;
    Place_ = TPlace::Between;
}

// An unnamed folder adds nothing to the path of its links, rather than an
// empty step that would read as a path of another folder.
void TBookmarkFileReader::OpenFolder()
{
    std::optional<std::string> name = std::exchange(PendingFolder_, std::nullopt);
    if (Levels_.size() >= MaxFolderDepth) {
        ++LevelsTooDeep_;
        return;
    }
    TFolderLevel level { FolderPath_.size(), false };
    if (name && !name->empty()) {
        size_t length = FolderPath_.size() + (FolderPath_.empty() ? 0 : 1) + name->size();
        if (PendingFolderTooLong_ || length > MaxValueLength) {
            level.TooLong = true;
            ++LevelsTooLong_;
        } else if (FolderPath_.empty()) {
            // Only the outermost named folder can be a browser's root. Chrome
            // and Edge mark only the bar, in any language, and write their
            // other roots after it, beside it; Firefox writes its menu's own
            // folders before its toolbar.
            bool besideToolbar = ToolbarLevel_ && *ToolbarLevel_ == Levels_.size();
            level.MarkedRoot = PendingFolderMarkedRoot_ || besideToolbar;
            if (PendingFolderIsToolbar_ && !ToolbarLevel_)
                ToolbarLevel_ = Levels_.size();
            FolderPath_ = *name;
        } else {
            FolderPath_ += '/';
            FolderPath_ += *name;
        }
    }
    Levels_.push_back(level);
}

// A list closed that was never opened closes nothing.
void TBookmarkFileReader::CloseFolder()
{
    PendingFolder_.reset();
    if (LevelsTooDeep_ > 0) {
        --LevelsTooDeep_;
        return;
    }
    if (Levels_.empty())
        return;
    TFolderLevel level = Levels_.back();
    Levels_.pop_back();
    FolderPath_.resize(level.PathLength);
    if (level.TooLong)
        --LevelsTooLong_;
    // The list that held the toolbar closed: the folders that follow are
    // beside it no more.
    if (ToolbarLevel_ && Levels_.size() < *ToolbarLevel_)
        ToolbarLevel_.reset();
}

// The first META that names a charset counts; the rest are another's, as
// the security policy that Firefox writes.
void TBookmarkFileReader::TakeCharset()
{
    if (CharsetEncoding_)
        return;
    const TAttributeValue& charset = Tokens_.Attribute(Charset);
    const TAttributeValue& content = Tokens_.Attribute(Content);
    std::string_view equiv = Tokens_.Attribute(HttpEquiv).Value;
    while (!equiv.empty() && IsSpace(equiv.front()))
        equiv.remove_prefix(1);
    if (charset.Present) {
        CharsetName_ = CharsetName(charset.Value);
        CharsetEncoding_ = EncodingOfCharset(charset.Value);
    } else if (content.Present && StartsWithIgnoringCase(equiv, "content-type")) {
        CharsetName_ = CharsetOfContentType(content.Value);
        CharsetEncoding_ = EncodingOfContentType(content.Value);
    }
}

std::optional<std::string> TBookmarkFileReader::ValuesCharset() const
{
    if (CharsetEncoding_)
        return CharsetName_;
    if (Encoding() == TTextEncoding::Utf8)
        return "UTF-8";
    return std::nullopt;
}

// Without a META charset, a file whose first megabyte reads as UTF-8 is
// UTF-8, ASCII included; its non-ASCII text mostly comes early, in a
// folder's name or a title, and a code page shows there.
TTextEncoding TBookmarkFileReader::Encoding() const
{
    if (CharsetEncoding_)
        return *CharsetEncoding_;
    return Sniff_ ? Sniff_->Seen().value_or(TTextEncoding::Utf8) : TTextEncoding::Utf8;
}

void TBookmarkFileReader::BeginAnchor()
{
    AnchorLine_ = Tokens_.Line();
    const TAttributeValue& href = Tokens_.Attribute(Href);
    Href_.assign(href.Value);
    AnchorTooLong_ = href.TooLong;
    const TAttributeValue& added = Tokens_.Attribute(AddDate);
    AnchorAddedAt_ = added.Present ? SecondsSince1970(added.Value) : std::nullopt;
    TitleText_.clear();
    DescriptionText_.clear();
}

bool TBookmarkFileReader::FinishAnchor(TLinkText& link)
{
    Place_ = TPlace::Between;
    CleanAddress(Href_, Collapsed_);
    Url_.clear();
    AppendDecoded(Collapsed_, TEntityUse::Address, Encoding(), Url_);
    if (!IsWebAddress(Url_)) {
        std::string scheme = SchemeOf(Url_);
        LeaveOut(AnchorLine_, scheme.empty() ? TLeftOutKind::NoAddress : TLeftOutKind::OtherScheme, scheme);
        return false;
    }
    // The depth first: a path of thousands of folders is also too long.
    bool folderLeftOut = Folders_ == TFolderUse::Placed && (LevelsTooDeep_ > 0 || LevelsTooLong_ > 0);
    if (folderLeftOut || AnchorTooLong_) {
        LeaveOut(AnchorLine_, !folderLeftOut ? TLeftOutKind::TooLong
                : LevelsTooDeep_ > 0         ? TLeftOutKind::TooDeep
                                             : TLeftOutKind::FolderTooLong);
        return false;
    }
    TakeText(TitleText_, Title_);
    // A bookmark without a title shows its address, in a browser and here.
    if (Title_.empty())
        Title_ = Url_;
    TakeText(DescriptionText_, Description_);
    link = TLinkText(Url_, Title_, Description_);
    if (Folders_ == TFolderUse::Unused) {
        link.Folder = {};
        link.OutermostFolderIsRoot = false;
        link.AddedAt = AnchorAddedAt_;
        LinkLine_ = AnchorLine_;
        ++LinksRead_;
        return true;
    }
    link.Folder = FolderPath_;
    link.OutermostFolderIsRoot = std::any_of(Levels_.begin(), Levels_.end(), [](const TFolderLevel& level) { return level.MarkedRoot; });
    link.AddedAt = AnchorAddedAt_;
    LinkLine_ = AnchorLine_;
    ++LinksRead_;
    return true;
}

void TBookmarkFileReader::LeaveOut(int64_t line, TLeftOutKind kind, std::string scheme)
{
    LeftOut_.Add({ line, kind, std::move(scheme) });
}
