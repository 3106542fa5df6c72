#pragma once

// What an import did: what its check found, whether it wrote, the run of
// its records, and what it found and mended after the writing.

#include "conversion/run/RunEvents.h"
#include "directory/SiteCheck.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An id that two or more records of links.db and validate.db hold after the
// import, whoever gave it: the first few records with it.
struct TIdCollision {
    struct THolder {
        std::string File; // the path of links.db or validate.db
        std::string Url;
    };
    int32_t Id = 0;
    std::vector<THolder> Holders;
};

struct TSiteResult {
    TSiteCheck Check;
    // Whether the check let the list be written; when it did not, nothing
    // was.
    bool Written = false;
    TRunSummary Run;
    // What the id file holds now, once the import raised it.
    std::optional<int64_t> IdFileValue;
    // A number the id file held after the writing that neither the import
    // nor the directory's add form gave (the form's shorter number written
    // over the start of the import's), which the import put back.
    std::optional<int64_t> IdFileNobodysNumber;
    // Records of the import that are not in links.db as written, said in
    // Run.Failure: a page build or the admin rewrote links.db meanwhile.
    int64_t LostToRewrite = 0;
    // Of them, the ids whose line is there, but cut or changed: the first
    // hundred.
    std::vector<int32_t> NotAsWritten;
    // Records that a rewrite took out and the import wrote again.
    int64_t PutBack = 0;
    // The ids held twice, the first hundred, and how many in all.
    std::vector<TIdCollision> Collisions;
    int64_t CollisionCount = 0;
    // Why the id file and the pending links could not be looked at again
    // after the writing.
    std::optional<std::string> LookAgainFailure;
};
