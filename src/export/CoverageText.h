// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>

namespace quorin {

class TProductModel;

// A product's time coverage as an export writes it, each end as text.
struct TCoverageText {
    std::string Start;
    std::string End;
};

// The coverage as --info gives it: the file's own texts as the file writes
// them (to the fraction of a second), else the one the archive's name gives,
// in ISO 8601 ("2003-07-01T00:00:00Z"); texts no time can be read from as
// they are, and nothing without any. `productPath` is the product as the
// person named it (a .bz2, whose name the twin read may not keep); empty:
// the model's file.
std::optional<TCoverageText> CoverageText(const TProductModel& model, const std::string& productPath);

// The name of the product as the person named it, without its folders.
std::string ProductName(const TProductModel& model, const std::string& productPath);

} // namespace quorin
