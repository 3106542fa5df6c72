#pragma once

// What a front end logs of each link, as text, for a run that reads its
// links in pieces on several threads: the words are then made beside the
// reading, and the run hands them to its front end in the list's order (see
// TRunEvents::LogWords). Several threads ask at once, so an implementation
// keeps no state and only appends to the text it is given.

#include "conversion/base/Conversion.h"

#include <string>

class TLinkLogWords {
public:
    virtual ~TLinkLogWords() = default;
    // False where nothing is logged of a link (a quiet command line).
    virtual bool LogsLinks() const { return true; }
    // Appends to `log` what the front end logs of `link`.
    virtual void Append(std::string& log, const TLinkText& link) const = 0;
};
