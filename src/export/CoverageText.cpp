// SPDX-License-Identifier: GPL-3.0-or-later
#include "CoverageText.h"

#include "FileNames.h"
#include "ProductModel.h"
#include "ProductTime.h"

namespace quorin {

// Chooses the time and name an export shows for a product; the path given wins over the model's
// file name in both functions. ISO texts are made only when TimeCoverageOf took the times from the
// name.
std::optional<TCoverageText> CoverageText(const TProductModel& model, const std::string& productPath)
{
    const auto coverage = TimeCoverageOf(model, productPath.empty() ? model.FileName : productPath);
    if (coverage && coverage->Source == TTimeSource::Name)
        return TCoverageText{IsoTimeText(coverage->Start), IsoTimeText(coverage->End)};
    // One filled end is enough: the other is then passed on as an empty text.
    if (model.TimeStart.empty() && model.TimeEnd.empty())
        return std::nullopt;
    return TCoverageText{model.TimeStart, model.TimeEnd};
}

std::string ProductName(const TProductModel& model, const std::string& productPath)
{
    return FileNamePart(productPath.empty() ? model.FileName : productPath);
}

} // namespace quorin
