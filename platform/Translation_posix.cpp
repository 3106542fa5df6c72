#include "platform/Translation.h"

#include <clocale>
#include <filesystem>
#include <langinfo.h>
#include <libintl.h>

namespace {

constexpr const char* Domain = "quorvane";

// share/locale beside the program's bin folder: /usr/share/locale for the
// package, the build tree's own for its tests, any prefix's when installed
// elsewhere.
std::string LocaleFolder()
{
    std::error_code failure;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure)
        return "/usr/share/locale";
    return (program.parent_path().parent_path() / "share" / "locale").string();
}

// The user's encoding, which the terminal shows. The command line keeps
// LC_CTYPE at "C" (bytes are bytes to it), so gettext is told it.
std::string UserCodeset()
{
    std::string kept = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    std::string codeset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, kept.c_str());
    return codeset;
}

}

void UseMessageCatalogue()
{
    if (!std::setlocale(LC_MESSAGES, ""))
        return;
    std::string codeset = UserCodeset();
    ::bindtextdomain(Domain, LocaleFolder().c_str());
    ::bind_textdomain_codeset(Domain, codeset.c_str());
    // The system's reasons inside the messages (strerror) come from the C
    // library's own catalogue, which would otherwise be converted to the C
    // locale's ASCII, every Hangul syllable a question mark.
    ::bind_textdomain_codeset("libc", codeset.c_str());
}

const char* TranslatedText(const char* english)
{
    return ::dgettext(Domain, english);
}

const char* TranslatedPlural(const char* one, const char* many, unsigned long count)
{
    return ::dngettext(Domain, one, many, count);
}
