// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelColours.h"

#include "ProductModel.h"

namespace quorin {

TModelColours::TModelColours() : FChlorophyll(std::make_unique<TColourScale>())
{
    FChlorophyll->Build();
}

TModelColours::TModelColours(const TProductModel* model) : TModelColours()
{
    if (model)
        Prepare(*model);
}

void TModelColours::Prepare(const TProductModel& model)
{
    if (model.Scale != TValueScale::Chlorophyll)
        FDisplay.Build(model.Scale == TValueScale::Logarithmic, model.DisplayMin, model.DisplayMax);
}

} // namespace quorin
