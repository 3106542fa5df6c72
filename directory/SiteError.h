#pragma once

// A failure of an import into a directory that the user must mend first:
// a folder that is no directory, a date or category it would refuse, an id
// file it cannot use. Its text is for people.

#include <stdexcept>

class ESiteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file of the directory that cannot be used as it is: missing where it
// must be, unreadable, broken, or no regular file. The import fails (it is
// not the command line that is wrong) and names the file.
class ESiteFileError : public ESiteError {
public:
    using ESiteError::ESiteError;
};
