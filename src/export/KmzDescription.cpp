// SPDX-License-Identifier: GPL-3.0-or-later
#include "KmzDescription.h"

#include "CoverageText.h"
#include "KmzExport.h"
#include "ProductModel.h"

namespace quorin {

// Composes the texts of a product's KMZ, one fact to a line in the description. A missing long
// name or time is left out, while missing units are spelled out as "none given". The legend's
// title comes from LegendTitle, which drops missing units instead.
void DescribeProduct(const TProductModel& model, const std::string& productPath, TKmzContent& content)
{
    const std::string product = ProductName(model, productPath);
    content.Name = model.Variable.empty() ? product : model.Variable + " - " + product;
    std::string& text = content.Description;
    text = "Product: " + product + "\nVariable: " + model.Variable;
    if (!model.LongName.empty())
        text += " (" + model.LongName + ")";
    text += "\nUnits: " + (model.Units.empty() ? std::string("none given") : model.Units);
    if (const std::optional<TCoverageText> time = CoverageText(model, productPath))
        text += "\nTime coverage: " + time->Start + " to " + time->End;
    text += "\n";
    content.LegendTitle = LegendTitle(model);
}

std::string LegendTitle(const TProductModel& model)
{
    // A long name "Chlorophyll" with units "mg m^-3" gives "Chlorophyll (mg m^-3)".
    std::string title = model.LongName.empty() ? model.Variable : model.LongName;
    if (!model.Units.empty())
        title += " (" + model.Units + ")";
    return title;
}

} // namespace quorin
