/*
 * Reads one link and converts it, leaving `record` untouched at the end.
 */
#include "testkit/LinkRecords.h"

bool ReadRecord(TLinkSource& source, TLinkRecord& record)
{
    TLinkText link;
    if (!source.ReadLink(link))
        return false;
    record = link.ToRecord();
    return true;
}
