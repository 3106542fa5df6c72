#pragma once

#include "conversion/Conversion.h"
#include "form/Form1Layout.h"

#include <string>

// The values a run gets when nobody changes the window's start texts (the
// command line's defaults too); the start number and path stay empty.
inline TRunSettings WindowDefaults()
{
    auto start = [](std::string_view control) { return std::string(Form1Layout().Control(control).Text); };
    return { "", "", start("Edit4"), start("Edit1"), start("Edit3"), start("Edit2") };
}
