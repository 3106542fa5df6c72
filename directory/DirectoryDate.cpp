/*
 * Turns dates such as "22-Dec-2026" into numbers and back. ParseDirectoryDate does the checking,
 * and both IsDirectoryDate and NoonOfDirectoryDate rest on it, so they agree on which texts are
 * dates. DirectoryDateOf and TodayAsDirectoryDate go the other way, through local time, and end in
 * FormatDirectoryDate, which checks nothing it is given.
 */
#include "directory/DirectoryDate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>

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

// All of `text` as a number of digits only, the first not 0. The digits are
// looked at first: from_chars would take a minus sign, and "-224" is four
// bytes long.
bool ParseDigits(std::string_view text, int& value)
{
    // Refusing a leading 0 also shuts out day 0, "07" and four-digit years below 1000.
    if (text.empty() || text.front() == '0'
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && stop == text.data() + text.size();
}

}

bool IsDirectoryDate(std::string_view text)
{
    return ParseDirectoryDate(text).has_value();
}

std::optional<TDirectoryDay> ParseDirectoryDate(std::string_view text)
{
    size_t firstDash = text.find('-');
    size_t secondDash = text.find('-', firstDash + 1);
    // In "5-Dec-2026" the dashes stand at 1 and 5, with exactly three bytes between them. Without
    // a second dash find gives npos, which fails the same test.
    if (firstDash == std::string_view::npos || secondDash != firstDash + 4)
        return std::nullopt;
    std::string_view dayText = text.substr(0, firstDash);
    std::string_view monthText = text.substr(firstDash + 1, 3);
    std::string_view yearText = text.substr(secondDash + 1);
    int day = 0;
    int year = 0;
    if (dayText.size() > 2 || !ParseDigits(dayText, day) || yearText.size() != 4 || !ParseDigits(yearText, year))
        return std::nullopt;
    for (int month = 1; month <= 12; ++month) {
        if (MonthNames[month - 1] == monthText && day <= DaysIn(month, year))
            return TDirectoryDay { year, month, day };
    }
    return std::nullopt;
}

std::string FormatDirectoryDate(int year, int month, int day)
{
    return std::to_string(day) + "-" + std::string(MonthNames[month - 1]) + "-" + std::to_string(year);
}

std::string DirectoryDateOf(int64_t seconds)
{
    // The converter has one thread, so the shared result of localtime is safe.
    std::time_t time = static_cast<std::time_t>(seconds);
    const std::tm* local = std::localtime(&time);
    if (!local)
        return {};
    // tm counts years from 1900 and months from 0.
    return FormatDirectoryDate(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday);
}

std::string TodayAsDirectoryDate()
{
    return DirectoryDateOf(static_cast<int64_t>(std::time(nullptr)));
}

std::optional<int64_t> NoonOfDirectoryDate(std::string_view date)
{
    std::optional<TDirectoryDay> day = ParseDirectoryDate(date);
    if (!day)
        return std::nullopt;
    std::tm noon {};
    noon.tm_year = day->Year - 1900;
    noon.tm_mon = day->Month - 1;
    noon.tm_mday = day->Day;
    noon.tm_hour = 12;
    // -1 has mktime work out whether summer time holds on that day; a fixed 0 would put noon an
    // hour off in summer.
    noon.tm_isdst = -1;
    std::time_t seconds = std::mktime(&noon);
    // Days before 1970 are refused along with those mktime cannot place, so a result fits in 32
    // unsigned bits.
    if (seconds == static_cast<std::time_t>(-1) || seconds < 0 || static_cast<int64_t>(seconds) >= (int64_t(1) << 32))
        return std::nullopt;
    return static_cast<int64_t>(seconds);
}
