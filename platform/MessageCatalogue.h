#pragma once

// A compiled message catalogue (a .mo file as msgfmt writes it) read into
// memory: for Windows, which has no gettext, and carries the catalogue in
// the program's resources. Texts stay the catalogue's bytes.

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TMessageCatalogue {
public:
    // Throws EBadMessageCatalogue when the bytes are no catalogue or a table
    // points outside them.
    explicit TMessageCatalogue(std::string_view mo);

    // The forms of the translation of the message whose English (singular)
    // text is `english`: one for a message that counts nothing, as many as
    // the language has for one that does; nullptr when it has none.
    const std::vector<std::string>* Find(std::string_view english) const;

    // Every entry, for a caller that converts the texts.
    std::map<std::string, std::vector<std::string>, std::less<>>& Entries() { return Entries_; }

private:
    std::map<std::string, std::vector<std::string>, std::less<>> Entries_;
};

struct EBadMessageCatalogue : std::runtime_error {
    using std::runtime_error::runtime_error;
};
