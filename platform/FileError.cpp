#include "platform/FileError.h"

namespace {

// For a failure that escapes every translation: a log or a test names it.
std::string Described(TFileFailure failure, const std::string& reason)
{
    constexpr const char* Names[] = { "cannot open", "not a regular file", "cannot lock", "cannot read",
        "cannot read the last byte", "cannot write", "replaced by another file" };
    std::string text = Names[static_cast<int>(failure)];
    return reason.empty() ? text : text + ": " + reason;
}

}

EFileError::EFileError(TFileFailure failure, std::string reason, std::string path)
    : std::runtime_error(Described(failure, reason))
    , Failure_(failure)
    , Reason_(std::move(reason))
    , Path_(std::move(path))
{
}
