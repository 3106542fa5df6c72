/*
 * Builds the exception's message from its kind and detail. The text is composed while the base
 * class is built and does not change afterwards; the kind, the detail and the line are kept beside
 * it for callers that need them apart, and the line does not appear in the message.
 */
#include "Conversion.h"

#include "LinkListReader.h"

namespace {

std::string WithDetail(std::string text, const std::string& detail)
{
    // With no detail the text stands alone, without a trailing colon.
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

}

// The base class is built before the members, so DescribeKind reads `detail` before it is moved
// into Detail_.
ELinkConversionError::ELinkConversionError(TFailureKind kind, std::string detail, int64_t line)
    : std::runtime_error(DescribeKind(kind, detail))
    , Kind_(kind)
    , Detail_(std::move(detail))
    , Line_(line)
{
}

std::string ELinkConversionError::DescribeKind(TFailureKind kind, const std::string& detail)
{
    switch (kind) {
    case TFailureKind::InvalidStartNumber:
        return "start number \"" + detail + "\" is no integer";
    case TFailureKind::InputNotOpened:
        return WithDetail("cannot open", detail);
    case TFailureKind::InputReadFailed:
        return WithDetail("cannot read", detail);
    case TFailureKind::NoLinkInInput:
        return "no link in the input";
    case TFailureKind::MissingHttpMarker:
        return "no \"http://\" on the anchor line";
    case TFailureKind::MissingBoldTag:
        return "no \"<b>\" on the anchor line";
    case TFailureKind::LineTooLong:
        return "line longer than " + std::to_string(TLinkListReader::MaxLineLength) + " bytes";
    case TFailureKind::DbNotOpened:
        return WithDetail("cannot open for appending", detail);
    case TFailureKind::DbWriteFailed:
        return WithDetail("cannot write", detail);
    }
    return "unknown failure";
}
