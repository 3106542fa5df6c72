#include "platform/Translation.h"

#include "platform/MessageCatalogue.h"
#include "platform/WindowsText.h"

#include <memory>
#include <windows.h>

namespace {

std::unique_ptr<TMessageCatalogue> Catalogue;

// The catalogue the program carries as its MESSAGES resource: the Korean
// one, built from po/ko.po.
std::string_view CarriedCatalogue()
{
    HRSRC found = FindResourceW(nullptr, L"MESSAGES", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return {};
    return { static_cast<const char*>(bytes), SizeofResource(nullptr, found) };
}

// The catalogue's UTF-8 in the ANSI code page, as every other text of the
// program; throws EUnrepresentableText when the code page lacks a
// character of it, as code page 1252 lacks Hangul.
void ConvertToAnsi(TMessageCatalogue& catalogue)
{
    for (auto& [english, forms] : catalogue.Entries()) {
        for (std::string& form : forms)
            form = AnsiFromWide(WideFromUtf8(form));
    }
}

}

// Korean messages where the user interface speaks Korean and the code page
// can show them; English everywhere else, as a message in stand-ins helps
// nobody.
void UseMessageCatalogue()
{
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_KOREAN)
        return;
    std::string_view carried = CarriedCatalogue();
    if (carried.empty())
        return;
    try {
        auto catalogue = std::make_unique<TMessageCatalogue>(carried);
        ConvertToAnsi(*catalogue);
        Catalogue = std::move(catalogue);
    } catch (const std::exception&) {
        // English, which every code page holds.
    }
}

const char* TranslatedText(const char* english)
{
    const std::vector<std::string>* forms = Catalogue ? Catalogue->Find(english) : nullptr;
    return forms && !forms->front().empty() ? forms->front().c_str() : english;
}

// The catalogue's only form in a language of one (Korean); in one of two,
// the English rule.
const char* TranslatedPlural(const char* one, const char* many, unsigned long count)
{
    const std::vector<std::string>* forms = Catalogue ? Catalogue->Find(one) : nullptr;
    size_t form = forms && forms->size() > 1 && count != 1 ? 1 : 0;
    if (forms && form < forms->size() && !(*forms)[form].empty())
        return (*forms)[form].c_str();
    return count == 1 ? one : many;
}
