#include "conversion/InputFormat.h"

#include "conversion/BookmarkFileReader.h"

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
    // Changes ASCII letters only, whatever the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// From a single step BookmarkFile means only that its part matched and the next may go on; it is
// the verdict once the last step has returned it.
enum class TRecognition { BookmarkFile, Other, NeedsMore };

// Takes `expected` (lower case) from the start of `bytes` in any case.
TRecognition TakeWord(std::string_view& bytes, std::string_view expected)
{
    // Compares what is there before asking for more, so a wrong letter settles the matter at once:
    // "<a" gives Other, "<!do" gives NeedsMore.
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
    // More spaces may follow in the next bytes, so the end of the run is not known yet. Empty
    // `bytes` end here too, even where spaces are optional.
    if (count == bytes.size())
        return TRecognition::NeedsMore;
    bytes.remove_prefix(count);
    return spaces == TSpaces::Required && count == 0 ? TRecognition::Other : TRecognition::BookmarkFile;
}

TRecognition Recognize(std::string_view bytes)
{
    // The view is this call's own copy, so each call starts again from the first byte. No bytes at
    // all, or only the first one or two of the mark, cannot be judged yet.
    if (bytes.starts_with(ByteOrderMark))
        bytes.remove_prefix(ByteOrderMark.size());
    else if (ByteOrderMark.starts_with(bytes))
        return TRecognition::NeedsMore;
    // Each step takes its part off the front of `bytes`, so their order is the order in the file.
    // The "+" turns each lambda into a plain function pointer, which gives the list a single
    // element type.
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
            // Peeked_ never grows past RecognitionLength. At that length `room` is 0, so a start
            // still undecided, such as a long run of spaces, is taken as no bookmark file, just as
            // when the source ends early.
            size_t room = std::min(sizeof piece, RecognitionLength - Peeked_.size());
            size_t count = room > 0 ? Source_->Read(piece, room) : 0;
            if (count == 0)
                return false;
            Peeked_.append(piece, count);
        }
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        // The peeked bytes go out first and are not joined with a read of the source in one call,
        // so a call may return less than `capacity` though more follows. After them the source
        // answers alone, its 0 at the end included.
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

// Chooses its reader when opened, and is that reader from then on.
class TRecognizingSource final : public TLinkSource {
public:
    void Open(const TSourceOpener& opener) override
    {
        std::unique_ptr<TPeekedSource> peeked;
        try {
            peeked = std::make_unique<TPeekedSource>(opener());
            if (peeked->IsBookmarkFile())
                Reader_ = std::make_unique<TBookmarkFileReader>();
        } catch (const ELinkConversionError& failure) {
            // Open returns normally, and AtEnd or ReadLink throws the failure later. A read that
            // fails while the first bytes are looked at ends here too.
            OpenFailure_ = failure;
            return;
        }
        if (!Reader_)
            Reader_ = MakeLinkListReader();
        // The reader gets the source already peeked at, not a second one from `opener`, which for
        // standard input would have lost its first bytes. The lambda moves it out of a local
        // variable, so the reader must call it before its Open returns, and only once.
        Reader_->Open([&peeked] { return std::unique_ptr<TByteSource>(std::move(peeked)); });
    }

    bool AtEnd() const override { return Opened().AtEnd(); }
    bool ReadLink(TLinkText& link) override { return Opened().ReadLink(link); }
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
    const std::vector<TInputWarning>& Warnings() const override
    {
        return Reader_ ? Reader_->Warnings() : NoWarnings_;
    }
    const TLeftOutEntries& LeftOut() const override { return Reader_ ? Reader_->LeftOut() : TLinkSource::LeftOut(); }
    bool GivesDatesAdded() const override { return Reader_ && Reader_->GivesDatesAdded(); }
    bool AddressesKeepClosingQuotes() const override { return Reader_ && Reader_->AddressesKeepClosingQuotes(); }
    std::optional<std::string> ValuesCharset() const override
    {
        return Reader_ ? Reader_->ValuesCharset() : std::nullopt;
    }

private:
    // Throws a copy of the kept failure, so each later call fails the same way. If Open was never
    // called there is none to repeat, and the error carries no detail.
    TLinkSource& Opened() const
    {
        if (Reader_)
            return *Reader_;
        if (OpenFailure_)
            throw *OpenFailure_;
        throw ELinkConversionError(TFailureKind::InputNotOpened);
    }

    std::unique_ptr<TLinkSource> Reader_;
    std::optional<ELinkConversionError> OpenFailure_;
    std::vector<TInputWarning> NoWarnings_;
};

}

bool IsBookmarkFile(std::string_view firstBytes)
{
    // Cut to the length TPeekedSource looks at, so both judge the same start alike. A start that
    // is too short to tell counts as no bookmark file.
    return Recognize(firstBytes.substr(0, RecognitionLength)) == TRecognition::BookmarkFile;
}

TLinkSourceMaker LinkSourceMaker(TInputFormat format)
{
    switch (format) {
    // Leaves the switch for the return at the end, which also serves a value outside the enum.
    case TInputFormat::LinkList:
        break;
    case TInputFormat::BookmarkFile:
        return [] { return std::unique_ptr<TLinkSource>(std::make_unique<TBookmarkFileReader>()); };
    case TInputFormat::Recognized:
        return [] { return std::unique_ptr<TLinkSource>(std::make_unique<TRecognizingSource>()); };
    }
    return MakeLinkListReader;
}
