// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "OpenProduct.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace quorin {

class TLoadFeedback;

// Opens the product of a headless command through the one opening call. A
// failed .bz2 stage, or a file that is read but cannot be shown whole, is
// told on the feedback and gives nothing: the command then ends with exit
// status 1. What the readers raise reaches the caller.
std::optional<TOpenedProduct> OpenOrReport(const std::string& product, const TReadOptions& read,
                                             TLoadFeedback& feedback, TTwinPolicy twin = TTwinPolicy::Twin);

// Opens a product whole for a command that reads every cell: nothing, with
// the problem told, when it cannot be read or holds no raster.
std::optional<TOpenedProduct> OpenWhole(const std::string& product, const TReadOptions& options,
                                        TLoadFeedback& feedback);

// Read options the opened product has no use for, one line each on
// `errors` ("quorin: --variable has no effect on a raw L3m product"): which
// options apply is known only once the product's format is.
void WarnOfUnusedReadOptions(const TReadOptions& read, const TProductModel& model, std::ostream& errors);

} // namespace quorin
