#pragma once

// The link list as the core reads it: a source of the platform whose
// failures become the run's own, ELinkConversionError with InputNotOpened
// or InputReadFailed and the system's reason, so that every reader above it
// catches one error type. Memory sources of the tests already throw those.

#include "platform/ByteStream.h"

#include <memory>
#include <string>

class TInputSource final : public TByteSource {
public:
    // Opens with `open`; throws ELinkConversionError (InputNotOpened).
    static std::unique_ptr<TByteSource> Open(const TSourceOpener& open);

    explicit TInputSource(std::unique_ptr<TByteSource> source);

    size_t Read(char* buffer, size_t capacity) override;
    std::optional<TFileIdentity> Identity() const override;

private:
    std::unique_ptr<TByteSource> Source_;
};

