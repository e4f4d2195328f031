// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorin {

class TProductModel;

// Where a product's time coverage was learnt.
enum class TTimeSource : std::uint8_t { File, Name };

// When a product was taken: from the first second of its first day to the
// last second of its last day, in seconds since 1970-01-01T00:00:00Z.
struct TTimeCoverage {
    std::int64_t Start = 0;
    std::int64_t End = 0;
    TTimeSource Source = TTimeSource::File;

    friend bool operator==(const TTimeCoverage&, const TTimeCoverage&) = default;
};

// The coverage the archive's names carry, or nothing. The forms:
//   AYYYYDDD.L3m...          one day, day of the year, any one-letter sensor
//   AYYYYDDDYYYYDDD.L3m...   first and last day
//   SENSOR.YYYYMMDD.L3m...   one day
//   SENSOR.YYYYMMDD_YYYYMMDD.L3m...
// Directories in `path` are ignored. A date that does not exist (day 366 of
// a common year, month 13) or a last day before the first gives nothing:
// better no time than a wrong one.
std::optional<TTimeCoverage> TimeFromName(std::string_view path);

// The coverage a file states in ISO 8601 ("2003-07-01T00:00:00.000Z"), or
// nothing when either end cannot be read. A time without a zone is UTC.
std::optional<TTimeCoverage> TimeFromFileTexts(std::string_view start, std::string_view end);

// The product's coverage: the file's own when it gives one, else the name's.
// `productPath` is the product as the person named it, whose name survives
// where the model's file (a twin in a cache) may not carry it.
std::optional<TTimeCoverage> TimeCoverageOf(const TProductModel& model, std::string_view productPath);

// "2003-07-01T00:00:00Z": how netCDF products write their coverage.
std::string IsoTimeText(std::int64_t seconds);

} // namespace quorin
