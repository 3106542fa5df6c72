#include "conversion/base/Conversion.h"

#include "platform/Translation.h"

namespace {

std::string WithDetail(std::string text, const std::string& detail)
{
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

}

namespace {

// "no "http://" on the anchor line", "cannot open: No such file or directory", ...
std::string DescribeKind(TFailureKind kind, const std::string& detail)
{
    switch (kind) {
    case TFailureKind::InvalidStartNumber:
        return Substitute(_("start number \"%1\" is no integer"), { detail });
    case TFailureKind::InputNotOpened:
        return WithDetail(_("cannot open"), detail);
    case TFailureKind::InputReadFailed:
        return WithDetail(_("cannot read"), detail);
    case TFailureKind::NoLinkInInput:
        return _("no link in the input");
    case TFailureKind::MissingHttpMarker:
        return _("no \"http://\" on the anchor line");
    case TFailureKind::MissingBoldTag:
        return _("no \"<b>\" on the anchor line");
    case TFailureKind::LineTooLong:
        return Substitute(_("line longer than %1 bytes"), { std::to_string(MaxLineLength) });
    case TFailureKind::DbNotOpened:
        return WithDetail(_("cannot open for appending"), detail);
    case TFailureKind::DbEndUnreadable:
        return WithDetail(_("cannot read its last line, which a new record might then join"), detail);
    case TFailureKind::DbReadFailed:
        return WithDetail(_("cannot read"), detail);
    case TFailureKind::DbWriteFailed:
        return WithDetail(_("cannot write"), detail);
    case TFailureKind::DbReplaced:
        return WithDetail(_("was replaced by another file while the run wrote (by the directory's page build, say)"),
            detail);
    case TFailureKind::InputIsLinksDb:
        return _("is the links.db itself (the same file): nothing was written");
    }
    return _("unknown failure");
}

}

ELinkConversionError::ELinkConversionError(TFailureKind kind, const std::string& detail, int64_t line)
    : std::runtime_error(DescribeKind(kind, detail))
    , Kind_(kind)
    , Line_(line)
{
}


std::string TInputWarning::Describe() const
{
    switch (Kind) {
    case TInputWarningKind::LoneCarriageReturn:
        return _("a CR without an LF after it (an old Mac line end?) was dropped, joining the text on both sides of it");
    case TInputWarningKind::DescriptionLineMissing:
        return _("the input ends after this anchor line: the link's description was taken from the anchor line");
    case TInputWarningKind::LooksLikeBookmarkFile:
        return _("the input was read as a link list, but its <DL> and <DT> tags are a browser's bookmark file's "
                 "without the DOCTYPE that marks one: --from bookmarks reads it as a bookmark file");
    case TInputWarningKind::UnclosedComment:
        return _("this comment is never closed with \"-->\": it holds the rest of the file, as a browser reads it");
    }
    return _("unknown warning");
}
