#pragma once

// What one conversion run is given, each fact once: the values its records
// take, where its list comes from and how it is read, where links.db is
// and how its lines end, and the file system that every file of the run is
// opened through. Where numbering starts and which links are taken is the
// run's plan (conversion/RunPlan.h).

#include "conversion/base/Conversion.h"
#include "conversion/base/LinkSource.h"
#include "conversion/pieces/PieceReading.h"
#include "conversion/records/LinksDbWriter.h"
#include "platform/FileSystem.h"
#include "platform/SystemFileSystem.h"

#include <string>
#include <string_view>

// The path that names standard input as a run's list.
inline constexpr std::string_view StandardInputPath = "-";

struct TRunRequest {
    TRecordValues Values;
    // The list's path as given, or StandardInputPath.
    std::string InputPath;
    // What reads the links out of the list's bytes.
    TLinkSourceMaker MakeLinkSource = MakeLinkListReader;
    std::string LinksDbPath = std::string(DefaultLinksDbPath);
    TLineEnd LineEnd = TLineEnd::CrLf;
    TFileSystem* FileSystem = &SystemFileSystem();
    // How a plan that allows it reads a long two-line list: in pieces on as
    // many threads as the process may use, unless told otherwise.
    TPieceReading Pieces;
};
