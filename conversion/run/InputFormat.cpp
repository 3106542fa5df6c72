#include "conversion/run/InputFormat.h"

#include "conversion/bookmarks/BookmarkFileReader.h"
#include "conversion/lines/TextModeLines.h"
#include "conversion/list/LinkListReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view DoctypeStart = "<!doctype";
constexpr std::string_view DoctypeName = "netscape-bookmark-file-1";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

enum class TRecognition { BookmarkFile, Other, NeedsMore };

// Takes `expected` (lower case) from the start of `bytes` in any case.
TRecognition TakeWord(std::string_view& bytes, std::string_view expected)
{
    size_t count = std::min(bytes.size(), expected.size());
    for (size_t i = 0; i < count; ++i) {
        if (Lower(bytes[i]) != expected[i])
            return TRecognition::Other;
    }
    if (count < expected.size())
        return TRecognition::NeedsMore;
    bytes.remove_prefix(count);
    return TRecognition::BookmarkFile;
}

enum class TSpaces { Optional, Required };

// Takes the spaces at the start of `bytes`; NeedsMore when they run to its end.
TRecognition TakeSpaces(std::string_view& bytes, TSpaces spaces)
{
    size_t count = 0;
    while (count < bytes.size() && IsSpace(bytes[count]))
        ++count;
    if (count == bytes.size())
        return TRecognition::NeedsMore;
    bytes.remove_prefix(count);
    return spaces == TSpaces::Required && count == 0 ? TRecognition::Other : TRecognition::BookmarkFile;
}

TRecognition Recognize(std::string_view bytes)
{
    if (bytes.starts_with(ByteOrderMark))
        bytes.remove_prefix(ByteOrderMark.size());
    else if (ByteOrderMark.starts_with(bytes))
        return TRecognition::NeedsMore;
    for (auto step : { +[](std::string_view& b) { return TakeSpaces(b, TSpaces::Optional); },
             +[](std::string_view& b) { return TakeWord(b, DoctypeStart); },
             +[](std::string_view& b) { return TakeSpaces(b, TSpaces::Required); },
             +[](std::string_view& b) { return TakeWord(b, DoctypeName); },
             +[](std::string_view& b) { return TakeSpaces(b, TSpaces::Optional); },
             +[](std::string_view& b) { return TakeWord(b, ">"); } }) {
        TRecognition recognition = step(bytes);
        if (recognition != TRecognition::BookmarkFile)
            return recognition;
    }
    return TRecognition::BookmarkFile;
}

// A source whose first bytes have been read to be looked at, and are read
// again before the rest.
class TPeekedSource final : public TByteSource {
public:
    explicit TPeekedSource(std::unique_ptr<TByteSource> source)
        : Source_(std::move(source))
    {
    }

    // Reads no more than it takes to tell a bookmark file, so that a list
    // typed into standard input is not waited for.
    bool IsBookmarkFile()
    {
        char piece[256];
        for (;;) {
            TRecognition recognition = Recognize(Peeked_);
            if (recognition != TRecognition::NeedsMore)
                return recognition == TRecognition::BookmarkFile;
            size_t room = std::min(sizeof piece, RecognitionLength - Peeked_.size());
            size_t count = room > 0 ? Source_->Read(piece, room) : 0;
            if (count == 0)
                return false;
            Peeked_.append(piece, count);
        }
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        if (Served_ == Peeked_.size())
            return Source_->Read(buffer, capacity);
        size_t count = std::min(capacity, Peeked_.size() - Served_);
        std::memcpy(buffer, Peeked_.data() + Served_, count);
        Served_ += count;
        return count;
    }

    std::optional<TFileIdentity> Identity() const override { return Source_->Identity(); }

private:
    std::unique_ptr<TByteSource> Source_;
    std::string Peeked_;
    size_t Served_ = 0;
};

// Passes the bytes a list's reader reads, looking in its first ones for the
// tags of a bookmark file that lacks its DOCTYPE (a file a tool wrote, or
// Pocket's export, an HTML page of anchors with the dates they were added):
// "<DT><A", "<DL><p>", ADD_DATE= or Pocket's time_added=, in any letter case. Only looks at
// what the reader reads anyway, so that standard input is not waited for.
class TBookmarkTagWatch final : public TByteSource {
public:
    // `seenAt` outlives the watch: the line of the first such tags goes there.
    TBookmarkTagWatch(std::unique_ptr<TByteSource> source, std::optional<int64_t>& seenAt)
        : Source_(std::move(source))
        , Seen_(seenAt)
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        if (Served_ < Held_.size()) {
            size_t count = std::min(capacity, Held_.size() - Served_);
            std::memcpy(buffer, Held_.data() + Served_, count);
            Served_ += count;
            return count;
        }
        size_t count = Source_->Read(buffer, capacity);
        Watch(buffer, count);
        return count;
    }

    // Reads on through the bytes watched, holding them for the reader: a
    // list's reader that has failed on the first lines has not reached the
    // tags yet.
    void LookAhead()
    {
        char piece[4096];
        while (!Seen_ && Watched_ < WatchedLength) {
            size_t count = Source_->Read(piece, std::min(sizeof piece, WatchedLength - Watched_));
            if (count == 0)
                return;
            Held_.append(piece, count);
            Watch(piece, count);
        }
    }

    std::optional<TFileIdentity> Identity() const override { return Source_->Identity(); }

private:
    void Watch(const char* bytes, size_t count)
    {
        for (size_t i = 0; i < count && !Seen_ && Watched_ < WatchedLength; ++i, ++Watched_) {
            char c = bytes[i];
            if (c == '\n')
                ++Line_;
            if (IsSpace(c))
                continue;
            Recent_ = Recent_.substr(Recent_.size() >= Longest ? 1 : 0) + Lower(c);
            if (Recent_.ends_with("<dt><a") || Recent_.ends_with("<dl><p>") || Recent_.ends_with("add_date=")
                || Recent_.ends_with("time_added="))
                Seen_ = Line_;
        }
    }

public:
    static constexpr size_t WatchedLength = 64 * 1024;

private:
    static constexpr size_t Longest = 11;
    std::unique_ptr<TByteSource> Source_;
    std::string Recent_; // the last bytes other than spaces, in lower case
    std::string Held_;   // read ahead, for the reader
    size_t Served_ = 0;
    size_t Watched_ = 0;
    int64_t Line_ = 1;
    std::optional<int64_t>& Seen_;
};

// The watched bytes as the list's own reader reads them, also where the
// rest of the list is read in pieces (TakeListRest), in larger reads: a read
// of the line buffer's size at a time, and none after the one that holds a
// Ctrl-Z, which ends the list, so that the watch sees of them what it would
// see of a reading one link at a time. Past them reads go through as they
// come.
class TReadAsTheListReaderDoes final : public TByteSource {
public:
    TReadAsTheListReaderDoes(std::unique_ptr<TByteSource> source, size_t watched)
        : Source_(std::move(source))
        , Watched_(watched)
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        if (Passed_ >= Watched_)
            return Source_->Read(buffer, capacity);
        if (EndOfFileRead_)
            return 0;
        size_t count = Source_->Read(buffer, std::min(capacity, TTextModeLines::BufferSize));
        EndOfFileRead_ = std::memchr(buffer, '\x1A', count) != nullptr;
        Passed_ += count;
        return count;
    }
    std::optional<TFileIdentity> Identity() const override { return Source_->Identity(); }

private:
    std::unique_ptr<TByteSource> Source_;
    size_t Watched_;
    size_t Passed_ = 0;
    bool EndOfFileRead_ = false;
};

// Chooses its reader when opened, and is that reader from then on.
class TRecognizingSource final : public TLinkSource {
public:
    explicit TRecognizingSource(TFolderUse folders)
        : Folders_(folders)
    {
    }

    void Open(const TSourceOpener& opener) override
    {
        std::unique_ptr<TPeekedSource> peeked;
        try {
            peeked = std::make_unique<TPeekedSource>(opener());
            if (peeked->IsBookmarkFile())
                Reader_ = std::make_unique<TBookmarkFileReader>(TMarkupTokens::BufferSize, Folders_);
        } catch (const ELinkConversionError& failure) {
            OpenFailure_ = failure;
            return;
        }
        if (Reader_) {
            Reader_->Open([&peeked] { return std::unique_ptr<TByteSource>(std::move(peeked)); });
            return;
        }
        auto watch = std::make_unique<TBookmarkTagWatch>(std::move(peeked), TagsSeenAt_);
        Watch_ = watch.get();
        auto list = std::make_unique<TLinkListReader>();
        List_ = list.get();
        Reader_ = std::move(list);
        Reader_->Open([&watch] {
            return std::make_unique<TReadAsTheListReaderDoes>(std::move(watch), TBookmarkTagWatch::WatchedLength);
        });
    }

    bool AtEnd() const override { return Opened().AtEnd(); }
    bool ReadLink(TLinkText& link) override
    {
        try {
            return Opened().ReadLink(link);
        } catch (const ELinkConversionError&) {
            LookAheadOnce();
            throw;
        }
    }
    int64_t LinkLine() const override { return Reader_ ? Reader_->LinkLine() : 0; }
    void ResumeAfterMalformedLink() override
    {
        if (Reader_)
            Reader_->ResumeAfterMalformedLink();
    }
    void Close() override
    {
        if (Reader_)
            Reader_->Close();
    }
    std::optional<TFileIdentity> Identity() const override
    {
        return Reader_ ? Reader_->Identity() : std::nullopt;
    }
    // The list reader's, and once the tags of a bookmark file are seen, the
    // advice to read it as one.
    const std::vector<TInputWarning>& Warnings() const override
    {
        if (!Reader_)
            return NoWarnings_;
        if (!TagsSeenAt_)
            return Reader_->Warnings();
        Warnings_ = Reader_->Warnings();
        Warnings_.insert(Warnings_.begin(), { TInputWarningKind::LooksLikeBookmarkFile, *TagsSeenAt_ });
        return Warnings_;
    }
    const TLeftOutEntries& LeftOut() const override { return Reader_ ? Reader_->LeftOut() : TLinkSource::LeftOut(); }
    uint64_t ListBytesRead() const override { return List_ ? List_->ListBytesRead() : 0; }
    std::optional<TListRest> TakeListRest() override
    {
        return List_ ? List_->TakeListRest() : std::nullopt;
    }
    void ReadingFailed() override { LookAheadOnce(); }
    void AddListWarnings(const std::vector<TInputWarning>& warnings) override
    {
        if (List_)
            List_->AddListWarnings(warnings);
    }
    bool GivesDatesAdded() const override { return Reader_ && Reader_->GivesDatesAdded(); }
    bool AddressesKeepClosingQuotes() const override { return Reader_ && Reader_->AddressesKeepClosingQuotes(); }
    std::optional<std::string> ValuesCharset() const override
    {
        return Reader_ ? Reader_->ValuesCharset() : std::nullopt;
    }

private:
    // A run stops at its first malformed pair: the advice must not wait for
    // the reader to reach the tags.
    void LookAheadOnce()
    {
        if (!Watch_ || std::exchange(LookedAhead_, true))
            return;
        try {
            Watch_->LookAhead();
        } catch (const ELinkConversionError&) {
            // The reader meets the failure to read on itself.
        }
    }

    TLinkSource& Opened() const
    {
        if (Reader_)
            return *Reader_;
        if (OpenFailure_)
            throw *OpenFailure_;
        throw ELinkConversionError(TFailureKind::InputNotOpened);
    }

    TFolderUse Folders_;
    std::unique_ptr<TLinkSource> Reader_;
    TLinkListReader* List_ = nullptr; // Reader_, when it reads the list
    // Where a list's bytes showed a bookmark file's tags.
    std::optional<int64_t> TagsSeenAt_;
    // Owned by the list's reader while it reads, or by what its bytes were taken for.
    TBookmarkTagWatch* Watch_ = nullptr;
    bool LookedAhead_ = false;
    std::optional<ELinkConversionError> OpenFailure_;
    std::vector<TInputWarning> NoWarnings_;
    mutable std::vector<TInputWarning> Warnings_;
};

}

bool IsBookmarkFile(std::string_view firstBytes)
{
    return Recognize(firstBytes.substr(0, RecognitionLength)) == TRecognition::BookmarkFile;
}

TLinkSourceMaker LinkSourceMaker(TInputFormat format, TFolderUse folders)
{
    switch (format) {
    case TInputFormat::LinkList:
        break;
    case TInputFormat::BookmarkFile:
        return [folders] {
            return std::unique_ptr<TLinkSource>(std::make_unique<TBookmarkFileReader>(TMarkupTokens::BufferSize, folders));
        };
    case TInputFormat::Recognized:
        return [folders] { return std::unique_ptr<TLinkSource>(std::make_unique<TRecognizingSource>(folders)); };
    }
    return MakeLinkListReader;
}
