#pragma once

// links.db as the core appends to it and reads it back: a sink of the
// platform whose failures become the run's own, ELinkConversionError with
// DbNotOpened, DbEndUnreadable, DbReadFailed, DbWriteFailed or DbReplaced
// and the system's reason. Memory sinks of the tests already throw those.

#include "platform/ByteStream.h"

#include <memory>
#include <string>

class TLinksDbSink final : public TByteSink {
public:
    explicit TLinksDbSink(std::unique_ptr<TByteSink> sink);

    void Append(std::string_view block, TBlockStart start) override;
    void Close() override;
    uint64_t BytesAppended() const override;
    std::unique_ptr<TByteSource> ReadFromStart() override;
    void TakeBackAll() override;
    std::optional<TFileIdentity> Identity() const override;

private:
    std::unique_ptr<TByteSink> Sink_;
};

// `open`, its sinks and their failures taken as links.db's.
TSinkOpener LinksDbOpener(TSinkOpener open);
