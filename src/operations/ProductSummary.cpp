// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductSummary.h"

#include "FileNames.h"
#include "ProductModel.h"

#include <chrono>
#include <cstdio>
#include <regex>

namespace quorin {

namespace {

// The date of day `dayOfYear` (1 for the 1st of January) of `year`; empty
// for a day the year does not have.
std::string DateOfDay(int year, int dayOfYear)
{
    using namespace std::chrono;
    const sys_days first{std::chrono::year{year} / January / 1};
    const year_month_day date{first + days{dayOfYear - 1}};
    if (dayOfYear < 1 || int(date.year()) != year)
        return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()), unsigned(date.day()));
    return text;
}

// The date part of a time as files write it ("2023-01-01T00:00:00.000Z").
std::string DatePart(const std::string& time)
{
    const auto t = time.find('T');
    return t == std::string::npos ? time : time.substr(0, t);
}

std::string Period(const std::string& first, const std::string& last)
{
    if (first.empty() || last.empty() || first == last)
        return first.empty() ? last : first;
    return first + " to " + last;
}

} // namespace

std::string PeriodText(const TProductModel& model)
{
    if (!model.TimeStart.empty() || !model.TimeEnd.empty())
        return Period(DatePart(model.TimeStart), DatePart(model.TimeEnd));
    static const std::regex named(R"(^[A-Z](\d{4})(\d{3})(?:(\d{4})(\d{3}))?\.)");
    const std::string name = FileNamePart(model.FileName);
    std::smatch match;
    if (!std::regex_search(name, match, named))
        return {};
    const std::string first = DateOfDay(std::stoi(match[1]), std::stoi(match[2]));
    const std::string last = match[3].matched ? DateOfDay(std::stoi(match[3]), std::stoi(match[4])) : first;
    return first.empty() || last.empty() ? std::string() : Period(first, last);
}

std::string ProductSummaryText(const TProductModel& model)
{
    // Built by appending: GCC 12 warns of a false overlap when a temporary
    // string is inserted at the front.
    std::string text = model.Variable;
    if (!model.Units.empty()) {
        if (!text.empty())
            text += ' ';
        text.append("(").append(model.Units).append(")");
    }
    const std::string period = PeriodText(model);
    if (!period.empty()) {
        if (!text.empty())
            text += ", ";
        text += period;
    }
    return text;
}

} // namespace quorin
