#include "directory/DirectoryDate.h"

#include "platform/LocalTime.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace {

constexpr std::array<std::string_view, 12> MonthNames { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
    "Oct", "Nov", "Dec" };

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int month, int year)
{
    constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month must be 1 to 12, as it indexes the table. February has 29 days in 2000 and 2024
    // but 28 in 1900.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

enum class TLeadingZero { Refused, Taken };

// All of `text` as a number of digits only, the first not 0 unless a
// leading zero is taken. The digits are looked at first: from_chars would
// take a minus sign, and "-224" is four bytes long.

bool ParseDigits(std::string_view text, int& value, TLeadingZero zero = TLeadingZero::Refused)
{
    if (text.empty() || (zero == TLeadingZero::Refused && text.front() == '0')
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && stop == text.data() + text.size();
}

std::optional<TDirectoryDay> ParsedDate(std::string_view text, TLeadingZero zero)
{
    size_t firstDash = text.find('-');
    size_t secondDash = text.find('-', firstDash + 1);
    if (firstDash == std::string_view::npos || secondDash != firstDash + 4)
        return std::nullopt;
    std::string_view dayText = text.substr(0, firstDash);
    std::string_view monthText = text.substr(firstDash + 1, 3);
    std::string_view yearText = text.substr(secondDash + 1);
    int day = 0;
    int year = 0;
    if (dayText.size() > 2 || !ParseDigits(dayText, day, zero) || day == 0 || yearText.size() != 4
        || !ParseDigits(yearText, year))
        return std::nullopt;
    for (int month = 1; month <= 12; ++month) {
        if (MonthNames[month - 1] == monthText && day <= DaysIn(month, year))
            return TDirectoryDay { year, month, day };
    }
    return std::nullopt;
}

constexpr int64_t SecondsADay = 24 * 60 * 60;

int64_t DaysBelow(int64_t seconds)
{
    return seconds >= 0 ? seconds / SecondsADay : -((-seconds + SecondsADay - 1) / SecondsADay);
}

}

bool IsDirectoryDate(std::string_view text)
{
    return ParsedDate(text, TLeadingZero::Refused).has_value();
}

std::optional<TDirectoryDay> ReadDirectoryDate(std::string_view text)
{
    return ParsedDate(text, TLeadingZero::Taken);
}

// The proleptic Gregorian calendar in eras of 400 years, 146,097 days each,
// the year begun in March so that the leap day ends it.
int64_t DaysSince1970(const TDirectoryDay& day)
{
    int64_t year = day.Year - (day.Month <= 2 ? 1 : 0);
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t monthFromMarch = day.Month > 2 ? day.Month - 3 : day.Month + 9;
    int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day.Day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

TDirectoryDay DayAfter1970(int64_t days)
{
    int64_t shifted = days + 719468;
    int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    int64_t dayOfEra = shifted - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return { static_cast<int>(year), month, day };
}

std::string FormatDirectoryDate(int year, int month, int day)
{
    return std::to_string(day) + "-" + std::string(MonthNames[month - 1]) + "-" + std::to_string(year);
}

std::string DirectoryDateOf(int64_t seconds)
{
    std::optional<int64_t> offset = LocalOffsetAt(seconds);
    if (!offset)
        return {};
    int64_t days = DaysBelow(seconds + *offset);
    // Links added one after another mostly fall on one day: the day's text
    // is kept for the next, one for each thread.
    thread_local int64_t lastDays = std::numeric_limits<int64_t>::min();
    thread_local std::string lastText;
    if (days != lastDays) {
        TDirectoryDay day = DayAfter1970(days);
        lastText = day.Year < 1000 || day.Year > 9999 ? std::string() : FormatDirectoryDate(day.Year, day.Month, day.Day);
        lastDays = days;
    }
    return lastText;
}

std::string TodayAsDirectoryDate(TFileSystem& fileSystem)
{
    return DirectoryDateOf(fileSystem.CalendarTime());
}

std::optional<int64_t> NoonOfDirectoryDate(std::string_view date)
{
    std::optional<TDirectoryDay> day = ReadDirectoryDate(date);
    if (!day)
        return std::nullopt;
    int64_t universalNoon = DaysSince1970(*day) * SecondsADay + SecondsADay / 2;
    // The zone's offset at noon there, looked at again where the first guess
    // lies across a change of the clocks.
    std::optional<int64_t> offset = LocalOffsetAt(universalNoon);
    if (!offset)
        return std::nullopt;
    std::optional<int64_t> atNoon = LocalOffsetAt(universalNoon - *offset);
    if (!atNoon)
        return std::nullopt;
    return universalNoon - *atNoon;
}

std::optional<int64_t> TNoonsOfDates::Of(std::string_view date)
{
    // Records added together are of one day.
    if (Last_ != Known_.end() && Last_->first == date)
        return Last_->second;
    Last_ = Known_.find(date);
    if (Last_ != Known_.end())
        return Last_->second;
    if (Known_.size() >= MostKept)
        Known_.clear();
    Last_ = Known_.emplace(std::string(date), NoonOfDirectoryDate(date)).first;
    return Last_->second;
}
