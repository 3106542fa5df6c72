#pragma once

#include "conversion/base/Conversion.h"
#include "conversion/run/RunDefaults.h"

#include <string>

// The values a run gets when nobody changes the window's start texts (the
// command line's defaults too).
inline TRecordValues WindowDefaults()
{
    constexpr TRunDefaults defaults = RunDefaults();
    return { .EntryDate = std::string(defaults.EntryDate), .Category = std::string(defaults.Category),
        .ContactName = std::string(defaults.ContactName), .ContactEmail = std::string(defaults.ContactEmail) };
}
