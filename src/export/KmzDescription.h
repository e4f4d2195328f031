// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

class TProductModel;
struct TKmzContent;

// What a product's KMZ says of it: the name (the variable and the
// product), the description (product, variable with its long name, units,
// time coverage as CoverageText gives it) and the legend's title (the long
// name, else the variable, with the units in brackets, as the window's
// legend is titled). `productPath` is the product as the person named it;
// empty: the model's file.
void DescribeProduct(const TProductModel& model, const std::string& productPath, TKmzContent& content);

// The legend's title alone.
std::string LegendTitle(const TProductModel& model);

} // namespace quorin
