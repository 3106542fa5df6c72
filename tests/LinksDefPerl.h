#pragma once

// Perl itself reading links.def files, the oracle of how a directory's
// scripts take them: each file required by perl, in a process of its own,
// as the scripts require it. Where perl takes the file, its reading is
// printed as lines, texts hex-encoded so that any byte passes:
//     column NAME POSITION TYPE MAXIMUM NOT-NULL DEFAULT PATTERN
// for each entry of %db_def in position order (POSITION and MAXIMUM as the
// numbers Perl makes of them, NOT-NULL 1 or 0 as Perl's truth, DEFAULT
// "&get_date" for a reference to that function, undef as the empty text,
// as the scripts take it), then
//     db_url 2           db_key 4944        db_delim 7c
// for each index variable ($db_url, $db_title, $db_category, $db_modified,
// $db_contact_name, $db_contact_email, in that order, "-" where unset),
// $db_key and $db_delim (hex-encoded, "-" where unset).

#include <optional>
#include <string>
#include <vector>

struct TPerlReading {
    bool Taken = false; // perl required the file without dying
    std::vector<std::string> Lines;
    std::string Refusal; // what perl said where it died
};

// The readings of the files at `paths` (absolute), in order; none where no
// perl can be run, with why in `whyNot`.
std::optional<std::vector<TPerlReading>> ReadWithPerl(const std::vector<std::string>& paths, std::string& whyNot);
