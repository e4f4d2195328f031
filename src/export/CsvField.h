// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

// A text as one field of a CSV row: as it is when it holds no comma, double
// quote, CR or LF; else between double quotes with each double quote
// doubled, so that a file name of any bytes stays one field of one row.
std::string CsvField(const std::string& text);

} // namespace quorin
