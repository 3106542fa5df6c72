#include "conversion/lines/InputSource.h"

#include "conversion/base/Conversion.h"
#include "platform/FileError.h"

namespace {

TFailureKind KindOf(const EFileError& failure)
{
    return failure.Failure() == TFileFailure::ReadFailed ? TFailureKind::InputReadFailed
                                                         : TFailureKind::InputNotOpened;
}

}

std::unique_ptr<TByteSource> TInputSource::Open(const TSourceOpener& open)
{
    try {
        return std::make_unique<TInputSource>(open());
    } catch (const EFileError& failure) {
        throw ELinkConversionError(KindOf(failure), failure.Reason());
    }
}

TInputSource::TInputSource(std::unique_ptr<TByteSource> source)
    : Source_(std::move(source))
{
}

size_t TInputSource::Read(char* buffer, size_t capacity)
{
    try {
        return Source_->Read(buffer, capacity);
    } catch (const EFileError& failure) {
        throw ELinkConversionError(KindOf(failure), failure.Reason());
    }
}

std::optional<TFileIdentity> TInputSource::Identity() const
{
    return Source_->Identity();
}
