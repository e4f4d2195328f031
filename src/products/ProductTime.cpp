// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductTime.h"
#include "ProductModel.h"

#include <chrono>
#include <cstdio>

namespace quorin {

namespace {

using namespace std::chrono;

constexpr std::int64_t SecondsPerDay = 86400;
// Years outside this range are no dates of an ocean-colour archive but
// digits that happen to stand where a date would.
constexpr int FirstYear = 1950;
constexpr int LastYear = 2200;

bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The callers have checked the digits with AllDigits and pass at most four at a time, so the int
// cannot overflow.
int Number(std::string_view digits)
{
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// Gives days since 1970-01-01, negative before it: 2003-07-01 is day 12234.
std::optional<std::int64_t> DayFromCalendar(int year, int month, int day)
{
    if (year < FirstYear || year > LastYear)
        return std::nullopt;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // The plain integers are tested too, because std::chrono::month and day hold only small
    // unsigned values; ok() then refuses dates such as 31 April.
    if (month < 1 || month > 12 || day < 1 || day > 31 || !date.ok())
        return std::nullopt;
    return sys_days{date}.time_since_epoch().count();
}

std::optional<std::int64_t> DayFromDayOfYear(int year, int dayOfYear)
{
    if (year < FirstYear || year > LastYear)
        return std::nullopt;
    const int daysInYear = std::chrono::year{year}.is_leap() ? 366 : 365;
    if (dayOfYear < 1 || dayOfYear > daysInYear)
        return std::nullopt;
    // The dereference relies on the year limits tested above, as 1 January exists in each year.
    // Day 182 of 2003 is 12053 + 182 - 1 = 12234, which is 1 July.
    return *DayFromCalendar(year, 1, 1) + dayOfYear - 1;
}

// "YYYYDDD"
std::optional<std::int64_t> YearDay(std::string_view digits)
{
    return DayFromDayOfYear(Number(digits.substr(0, 4)), Number(digits.substr(4, 3)));
}

// "YYYYMMDD"
std::optional<std::int64_t> CalendarDay(std::string_view digits)
{
    return DayFromCalendar(Number(digits.substr(0, 4)), Number(digits.substr(4, 2)), Number(digits.substr(6, 2)));
}

// Takes whole days, both included, and ends one second before the day after the last. For day
// 12234 alone that is 1057017600 to 1057103999. An unreadable day on either side, or a reversed
// pair, gives nothing.
std::optional<TTimeCoverage> Days(std::optional<std::int64_t> first, std::optional<std::int64_t> last)
{
    if (!first || !last || *last < *first)
        return std::nullopt;
    return TTimeCoverage{*first * SecondsPerDay, (*last + 1) * SecondsPerDay - 1, TTimeSource::Name};
}

bool StartsWithL3m(std::string_view rest)
{
    return rest.size() >= 4 && rest[0] == '.' && (rest[1] == 'L' || rest[1] == 'l') && rest[2] == '3' &&
           (rest[3] == 'm' || rest[3] == 'M');
}

// "A2003182.L3m..." or "A20031822003212.L3m..."
std::optional<TTimeCoverage> DayOfYearForm(std::string_view name)
{
    const auto dot = name.find('.');
    if (dot == std::string_view::npos || !StartsWithL3m(name.substr(dot)))
        return std::nullopt;
    // Finding a dot proves that the name has a first character. If that is the dot itself, letter
    // is false and the name is refused.
    const char sensor = name[0];
    const bool letter = (sensor >= 'A' && sensor <= 'Z') || (sensor >= 'a' && sensor <= 'z');
    const std::string_view digits = name.substr(1, dot - 1);
    if (!letter || !AllDigits(digits))
        return std::nullopt;
    if (digits.size() == 7)
        return Days(YearDay(digits), YearDay(digits));
    // 20031822003212 splits into 2003182 and 2003212, 1 to 31 July.
    if (digits.size() == 14)
        return Days(YearDay(digits.substr(0, 7)), YearDay(digits.substr(7)));
    return std::nullopt;
}

// "AQUA_MODIS.20030701.L3m..." or "AQUA_MODIS.20030701_20030731.L3m..."
std::optional<TTimeCoverage> CalendarForm(std::string_view name)
{
    const auto firstDot = name.find('.');
    if (firstDot == std::string_view::npos || firstDot == 0)
        return std::nullopt;
    const std::string_view rest = name.substr(firstDot + 1);
    const auto secondDot = rest.find('.');
    if (secondDot == std::string_view::npos || !StartsWithL3m(rest.substr(secondDot)))
        return std::nullopt;
    // What stands before the first dot is not checked beyond not being empty; the dates must fill
    // the space between the two dots exactly.
    const std::string_view dates = rest.substr(0, secondDot);
    if (dates.size() == 8 && AllDigits(dates))
        return Days(CalendarDay(dates), CalendarDay(dates));
    // Seventeen is two dates of eight digits and the underscore between them; the length is tested
    // first so that dates[8] and substr(9) stay in range.
    if (dates.size() == 17 && dates[8] == '_' && AllDigits(dates.substr(0, 8)) && AllDigits(dates.substr(9)))
        return Days(CalendarDay(dates.substr(0, 8)), CalendarDay(dates.substr(9)));
    return std::nullopt;
}

// "2003-07-01T00:00:00.000Z", "2003-07-01T00:00:00Z", "2003-07-01 00:00:00",
// "2003-07-01": seconds since the epoch, fractions dropped.
std::optional<std::int64_t> IsoSeconds(std::string_view text)
{
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !AllDigits(text.substr(0, 4)) ||
        !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2)))
        return std::nullopt;
    const auto day = DayFromCalendar(Number(text.substr(0, 4)), Number(text.substr(5, 2)), Number(text.substr(8, 2)));
    if (!day)
        return std::nullopt;
    std::string_view rest = text.substr(10);
    std::int64_t seconds = 0;
    if (!rest.empty()) {
        // A time needs nine characters, the separator and hh:mm:ss, before rest[3] and rest[6] may
        // be read.
        if ((rest[0] != 'T' && rest[0] != ' ') || rest.size() < 9 || rest[3] != ':' || rest[6] != ':' ||
            !AllDigits(rest.substr(1, 2)) || !AllDigits(rest.substr(4, 2)) || !AllDigits(rest.substr(7, 2)))
            return std::nullopt;
        const int h = Number(rest.substr(1, 2)), m = Number(rest.substr(4, 2)), s = Number(rest.substr(7, 2));
        // Second 60 is let through, as leap seconds need: 23:59:60 becomes 86400, the first second
        // of the next day.
        if (h > 23 || m > 59 || s > 60)
            return std::nullopt;
        seconds = h * 3600 + m * 60 + s;
        rest = rest.substr(9);
        if (!rest.empty() && rest[0] == '.') {
            std::size_t fraction = 1;
            while (fraction < rest.size() && rest[fraction] >= '0' && rest[fraction] <= '9')
                ++fraction;
            rest = rest.substr(fraction);
        }
        // Other zones than UTC are not written by the archive; rather than
        // guess, such a time is not read.
        if (!(rest.empty() || rest == "Z" || rest == "z"))
            return std::nullopt;
    }
    return *day * SecondsPerDay + seconds;
}

std::string_view BaseName(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// The two forms exclude each other, since one wants .L3m at the first dot and the other a date
// there, so the order of trying them does not matter.
std::optional<TTimeCoverage> TimeFromName(std::string_view path)
{
    const std::string_view name = BaseName(path);
    if (auto coverage = DayOfYearForm(name))
        return coverage;
    return CalendarForm(name);
}

// Unlike Days, this takes the end as the very second the file states, without stretching it to the
// end of its day; equal ends pass.
std::optional<TTimeCoverage> TimeFromFileTexts(std::string_view start, std::string_view end)
{
    const auto first = IsoSeconds(start);
    const auto last = IsoSeconds(end);
    if (!first || !last || *last < *first)
        return std::nullopt;
    return TTimeCoverage{*first, *last, TTimeSource::File};
}

// The file's two texts count only as a pair: if either fails, both ends come from a name, never
// one from each.
std::optional<TTimeCoverage> TimeCoverageOf(const TProductModel& model, std::string_view productPath)
{
    if (auto coverage = TimeFromFileTexts(model.TimeStart, model.TimeEnd))
        return coverage;
    if (auto coverage = TimeFromName(productPath))
        return coverage;
    return TimeFromName(model.FileName);
}

std::string IsoTimeText(std::int64_t seconds)
{
    const sys_seconds time{std::chrono::seconds{seconds}};
    // floor rounds towards the earlier day, so times before 1970 keep a clock that counts up from
    // 0: -1 gives 1969-12-31T23:59:59Z, where truncation would give a negative time of day.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

} // namespace quorin
