#pragma once

// A link of the list as the directory is to hold it, as both the check and
// the writing take it: its values converted into links.db's encoding, its
// address without an href's closing quote, its category and date of its
// folder and date added where the import places links by them, and its
// title and description cut to their columns where the import shortens.

#include "conversion/base/Conversion.h"
#include "directory/LinkPlacement.h"
#include "directory/SettledImport.h"
#include "directory/SiteCheck.h"
#include "directory/SiteRecordCheck.h"
#include "platform/ByteStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// How the list's values are converted into links.db's encoding.
struct TListText {
    TEncoding From = TEncoding::Utf8;
    // A web page's text: a character links.db's encoding cannot hold is
    // written as its reference.
    bool Web = false;
    // Read again after the check found every value valid: a value already
    // in links.db's encoding is taken as it is.
    bool Checked = false;
    // An address may end in the quote of its href="...", which the
    // directory does not hold (the two-line list's).
    bool ClosingQuotes = false;
    // The list's charset where it is neither of the directory's: its values
    // go through UTF-8.
    std::optional<std::string> OtherCharset;
};

// The user's word on the list's encoding first, then what its source says.
TListText ListTextOf(const TSettledImport& import, const TSiteCheck& check);
// The same, read again after the check found every value valid.
TListText CheckedTextOf(const TSettledImport& import, const TSiteCheck& check);

// A value as the directory is to hold it: where the list's bytes already
// are that (ASCII, most values), a view of them; else converted, into room
// kept from link to link.
struct TSiteValue {
    std::string_view Text;
    std::string Converted;

    // Throws ETextNotConverted naming the value: `failed` is N_("the
    // address: %1") of the value, %1 the conversion's reason.
    void Take(const TSettledImport& import, const TListText& list, std::string_view given, const char* failed);
    void Set(std::string text)
    {
        Converted = std::move(text);
        Text = Converted;
    }
    // The value in room of its own, for use once the list's bytes it views
    // are gone.
    void Keep()
    {
        if (Text.data() != Converted.data())
            Set(std::string(Text));
    }
};

// A link as the directory is to hold it; valid while the link it was taken
// from is.
struct TSiteLink {
    TSiteValue Url, Title, Description;
    // Its own, trimmed; empty: the run's.
    std::string Category;
    TSiteValue Folder; // where Category came from
    std::string Date;
    // The quote that closed an href="..." was taken off the address.
    bool QuoteLeftOut = false;

    // Its values in room of their own, for use after the next link is read.
    void KeepValues()
    {
        for (TSiteValue* value : { &Url, &Title, &Description, &Folder })
            value->Keep();
    }

    // The record as the writer and the directory's rules take it: its
    // values, and its own category and date where it has them.
    TLinkText Text() const
    {
        TLinkText text(Url.Text, Title.Text, Description.Text);
        text.Category = Category;
        text.Date = Date;
        return text;
    }
};

// The link as the directory is to hold it, into `site`, whose strings keep
// their room from link to link. Throws ETextNotConverted naming the value.
void TakeSiteLink(const TSettledImport& import, const TListText& text, const TLinkPlacement& placement,
    const TLinkText& link, TSiteLink& site);

// The title and description cut to their columns' lengths where the import
// shortens them; true when one was.
bool FitToColumns(const TSettledImport& import, const TSiteRecordCheck& records, TSiteLink& link);

TLinkPlacement PlacementOf(const TSettledImport& import);

// Enough of a link's bytes as the list gives them to see that the list read
// again is the one checked: the writing takes values the check found valid
// as they are.
uint32_t KeyCheckOf(const TLinkText& given);

// The run's values as the directory's writer keeps them: trimmed.
TRecordValues TrimmedValues(const TRecordValues& values);

// The list afresh, for the check and again for the writing.
std::unique_ptr<TByteSource> OpenListOf(const TSettledImport& import);
