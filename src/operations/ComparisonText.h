// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductComparison.h"

#include <iosfwd>
#include <string>

namespace quorin {

// A figure as --info prints it: every digit a float holds and a little
// more (%.9g), since scripts take these figures further.
std::string FigureText(double value);

// The figures of a comparison as `--info --compare` prints them and the
// window's panel shows them, one "Name: value" line each, values with
// %.9g: the file compared with, the operation, the compared cells, the mean
// difference and the median ratio, and for a variable that varies by
// factors the bias, the mean absolute error and the correlation of the
// log10 values.
void WriteComparison(const TProductComparison& comparison, const std::string& other, std::ostream& out);

} // namespace quorin
