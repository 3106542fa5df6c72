#include "tests/LinksDefPerl.h"

// The Windows build's tests run without perl (under Wine, on a build host
// that has none for Windows).
std::optional<std::vector<TPerlReading>> ReadWithPerl(const std::vector<std::string>&, std::string& whyNot)
{
    whyNot = "perl is missing: the Windows build's tests do not run it";
    return std::nullopt;
}
