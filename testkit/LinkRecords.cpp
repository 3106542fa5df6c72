#include "testkit/LinkRecords.h"

bool ReadRecord(TLinkSource& source, TLinkRecord& record)
{
    TLinkText link;
    if (!source.ReadLink(link))
        return false;
    record = { std::string(link.Url), std::string(link.Title), std::string(link.Description) };
    return true;
}
