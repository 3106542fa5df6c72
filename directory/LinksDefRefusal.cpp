#include "directory/LinksDefRefusal.h"

#include "conversion/lines/ControlBytes.h"
#include "directory/SiteError.h"

void RefuseLinksDef(const std::string& message)
{
    std::string shown;
    AppendControlBytesEscaped(shown, message);
    throw ESiteError(shown);
}

void RefuseLinksDefLine(std::string_view fileName, size_t line, const std::string& what)
{
    RefuseLinksDef(std::string(fileName) + ":" + std::to_string(line) + ": " + what);
}
