#include "conversion/records/LinksDbSink.h"

#include "conversion/base/Conversion.h"
#include "platform/FileError.h"

namespace {

TFailureKind KindOf(TFileFailure failure)
{
    switch (failure) {
    case TFileFailure::EndUnreadable:
        return TFailureKind::DbEndUnreadable;
    case TFileFailure::ReadFailed:
        return TFailureKind::DbReadFailed;
    case TFileFailure::WriteFailed:
        return TFailureKind::DbWriteFailed;
    case TFileFailure::Replaced:
        return TFailureKind::DbReplaced;
    default:
        return TFailureKind::DbNotOpened;
    }
}

// Runs `use`, a platform failure thrown as links.db's.
template <typename TUse>
auto AsLinksDb(TUse use)
{
    try {
        return use();
    } catch (const EFileError& failure) {
        throw ELinkConversionError(KindOf(failure.Failure()), failure.Reason());
    }
}

// links.db's bytes read back: the record numbers the writer goes on from.
class TLinksDbContents final : public TByteSource {
public:
    explicit TLinksDbContents(std::unique_ptr<TByteSource> source)
        : Source_(std::move(source))
    {
    }

    size_t Read(char* buffer, size_t capacity) override
    {
        return AsLinksDb([&] { return Source_->Read(buffer, capacity); });
    }
    std::optional<TFileIdentity> Identity() const override { return Source_->Identity(); }

private:
    std::unique_ptr<TByteSource> Source_;
};

}

TLinksDbSink::TLinksDbSink(std::unique_ptr<TByteSink> sink)
    : Sink_(std::move(sink))
{
}

void TLinksDbSink::Append(std::string_view block, TBlockStart start)
{
    AsLinksDb([&] { Sink_->Append(block, start); });
}

void TLinksDbSink::Close()
{
    AsLinksDb([&] { Sink_->Close(); });
}

void TLinksDbSink::TakeBackAll()
{
    AsLinksDb([&] { Sink_->TakeBackAll(); });
}

uint64_t TLinksDbSink::BytesAppended() const
{
    return Sink_->BytesAppended();
}

std::unique_ptr<TByteSource> TLinksDbSink::ReadFromStart()
{
    return std::make_unique<TLinksDbContents>(AsLinksDb([&] { return Sink_->ReadFromStart(); }));
}

std::optional<TFileIdentity> TLinksDbSink::Identity() const
{
    return Sink_->Identity();
}

TSinkOpener LinksDbOpener(TSinkOpener open)
{
    return [open = std::move(open)](TMissingFile missing, TTurns turns) -> std::unique_ptr<TByteSink> {
        std::unique_ptr<TByteSink> sink = AsLinksDb([&] { return open(missing, turns); });
        if (!sink)
            return nullptr;
        return std::make_unique<TLinksDbSink>(std::move(sink));
    };
}

