// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductSequence.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorin {

class TLoadFeedback;

// One product's value at the point.
struct TSeriesValue {
    TSequenceEntry Entry;
    // Whether the product's grid holds the point. Outside it the product
    // still has its place in the series, without a cell or a value.
    bool Inside = true;
    // The centre of the cell holding the point (NaN outside the grid).
    double CellLatitude = 0;
    double CellLongitude = 0;
    // Empty where the cell holds no value, or outside the grid.
    std::optional<float> Value;
};

// A product of the sequence that gave no value: it could not be read, or
// holds no cells. Message and reason as an open of it would show them.
struct TSeriesFailure {
    std::string Path;
    std::string Message;
    std::string Reason;
    // The product's period, from its name: where the failure stands in the
    // series, so that a chart breaks its line there.
    TTimeCoverage Time;
};

struct TPointSeries {
    std::vector<TSeriesValue> Values;
    std::vector<TSeriesFailure> Failures;
};

// One value per product of the sequence, in its order; a product that
// fails is a failure and has no value. The feedback hears the progress as
// the fraction of the products done (a decompression's share within its
// product), the problems that do not stop a product (trailing bytes after
// a .bz2's data), and is asked between products and within them whether to
// stop (ELoadCancelled). .bz2 products leave no twin behind. Products
// that the sequence read at this very point while it was built (see
// TSequenceOptions::Point) are not read again.
TPointSeries ReadPointSeries(const TProductSequence& sequence, double latitude, double longitude, TLoadFeedback& feedback);

// The CSV of a series: the header "time_start,time_end,file,latitude,
// longitude,value", then one line a value, numbers as %.9g, an empty value
// where it is missing and empty latitude and longitude outside the grid.
void WritePointSeriesCsv(const TPointSeries& series, std::ostream& out);
// The header alone and one value's line, for a writer that streams them.
void WritePointSeriesHeader(std::ostream& out);
void WritePointSeriesRow(const TSeriesValue& value, std::ostream& out);

} // namespace quorin
