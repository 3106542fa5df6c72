#include "directory/DirectoryLinks.h"

#include "conversion/DataLines.h"
#include "conversion/RecordNumbers.h"

#include <algorithm>

std::string_view DuplicateKey(std::string_view url)
{
    if (url.ends_with('/'))
        url.remove_suffix(1);
    return url;
}

namespace {

// The third field of a record line, empty when it has fewer.
std::string_view AddressOf(std::string_view line)
{
    for (int field = 0; field < 2; ++field) {
        size_t separator = line.find('|');
        if (separator == std::string_view::npos)
            return {};
        line.remove_prefix(separator + 1);
    }
    return line.substr(0, line.find('|'));
}

}

void TDirectoryLinks::Read(TByteSource& source, std::string_view file)
{
    TDataLines lines(source);
    std::string_view line;
    while (lines.ReadLine(line)) {
        std::optional<int32_t> id = RecordNumberOf(line);
        if (!id)
            continue;
        LargestId_ = std::max(LargestId_.value_or(*id), *id);
        Ids_.emplace(*id, std::string(file));
        std::string_view address = AddressOf(line);
        if (!address.empty())
            Urls_.emplace(std::string(DuplicateKey(address)), TKnownLink { *id, std::string(file) });
    }
}

const std::string* TDirectoryLinks::FileHoldingId(int32_t id) const
{
    auto found = Ids_.find(id);
    return found == Ids_.end() ? nullptr : &found->second;
}

const TKnownLink* TDirectoryLinks::FindUrl(std::string_view url) const
{
    auto found = Urls_.find(std::string(DuplicateKey(url)));
    return found == Urls_.end() ? nullptr : &found->second;
}
