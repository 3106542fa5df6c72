#pragma once

#include "conversion/Conversion.h"
#include "conversion/RunDefaults.h"

#include <string>

// The values a run gets when nobody changes the window's start texts (the
// command line's defaults too); the start number and path stay empty.
inline TRunSettings WindowDefaults()
{
    constexpr TRunDefaults defaults = RunDefaults();
    return { "", "", std::string(defaults.EntryDate), std::string(defaults.Category),
        std::string(defaults.ContactName), std::string(defaults.ContactEmail) };
}
