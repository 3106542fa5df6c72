#include "conversion/Conversion.h"

namespace {

std::string WithDetail(std::string text, const std::string& detail)
{
    // An empty detail leaves no colon behind: "cannot open" stays as it is, and with a reason it
    // becomes "cannot open: reason".
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

}

// DescribeKind is static because it runs here before any member exists.
ELinkConversionError::ELinkConversionError(TFailureKind kind, const std::string& detail, int64_t line)
    : std::runtime_error(DescribeKind(kind, detail))
    , Kind_(kind)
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
        return "line longer than " + std::to_string(MaxLineLength) + " bytes";
    case TFailureKind::DbNotOpened:
        return WithDetail("cannot open for appending", detail);
    case TFailureKind::DbEndUnreadable:
        return WithDetail("cannot read its last line, which a new record might then join", detail);
    case TFailureKind::DbReadFailed:
        return WithDetail("cannot read", detail);
    case TFailureKind::DbWriteFailed:
        return WithDetail("cannot write", detail);
    case TFailureKind::DbReplaced:
        return WithDetail("was replaced by another file while the run wrote (by the directory's page build, say)",
            detail);
    case TFailureKind::InputIsLinksDb:
        return "is the links.db itself (the same file): nothing was written";
    }
    return "unknown failure";
}

std::string TInputWarning::Describe() const
{
    switch (Kind) {
    case TInputWarningKind::LoneCarriageReturn:
        return "a CR without an LF after it (an old Mac line end?) was dropped, joining the text on both sides of it";
    case TInputWarningKind::DescriptionLineMissing:
        return "the input ends after this anchor line: the link's description was taken from the anchor line";
    }
    return "unknown warning";
}
