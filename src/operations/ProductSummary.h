// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

class TProductModel;

// The period a product covers, as dates ("2023-01-01 to 2023-01-31", or one
// date for a day): from the times the file gives, else from a name that
// starts with a sensor letter and the year and day of the year of the
// first and last day ("A20230012023031.L3m_MO_..."); empty when neither
// tells it.
std::string PeriodText(const TProductModel& model);

// What the status bar says of the product shown: its variable, units and
// period ("chlor_a (mg m^-3), 2023-01-01 to 2023-01-31").
std::string ProductSummaryText(const TProductModel& model);

} // namespace quorin
