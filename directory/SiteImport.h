#pragma once

// An import of a link list into a live LINKS directory, all or nothing: the
// whole list is checked against the directory (pairs, duplicates of what it
// holds or has pending, ids that would collide or pass the largest, room on
// the disk) under the writers' lock on links.db, so that imports at the same
// time check one after another, and only a list without a problem is
// written, in the same hold of that lock. Its ids are taken in the id file
// before the first record is written, under the id file's lock held for
// that moment only; a block that fails takes every record back out.
//
// The directory's own scripts take neither lock as an import needs: its page
// build copies links.db and renames the copy over it, its admin reads
// links.db and empties it before it locks it to write back what it read, its
// add form reads the id file before it locks it. The import waits for a
// build it sees; after the writing, once the scripts have had their turn
// where they may be at work (a build seen, a file of theirs changed lately,
// or a look at once showing one), it looks at links.db under the lock for
// each of its records, whole as it wrote it, at the id file for a number
// lowered or one nobody gave, and at links.db and validate.db for every id
// held twice.

#include "conversion/run/RunEvents.h"
#include "directory/SettledImport.h"
#include "directory/SiteCheck.h"
#include "directory/SiteResult.h"

#include <string>

// What an import tells as it goes, beside the run of its records: each
// once, in this order, the run's events between Checked and Ended when the
// list is written.
class TSiteEvents : public TRunEvents {
public:
    // What the import waits for (a page build), once it has waited a second.
    virtual void Waiting(const std::string& text) = 0;
    // What the check found, before anything is written, links.db locked.
    virtual void Checked(const TSiteCheck& check) = 0;
    // What the import did, last; also when it wrote nothing.
    virtual void Ended(const TSiteResult& result) = 0;
};

// Checks the list under the writers' lock on links.db and, when the check
// finds no problem, writes it. Ids go on after the largest of the id file,
// links.db and validate.db with one id left free: the directory's add form
// that read the id file just before the import gives that one, not the
// import's first. Throws ESiteError for a directory file that cannot be
// read or locked, or a page build that does not end within the wait (or
// has stopped, leaving its copy); Ended is then not told.
void ImportIntoSite(const TSettledImport& import, TSiteEvents& events);
