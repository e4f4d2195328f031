// SPDX-License-Identifier: GPL-3.0-or-later
#include "SharedScale.h"

namespace quorin {

bool TSharedScale::Apply(TProductModel& model)
{
    if (!FFirst) {
        FFirst = TScale{model.Scale, model.DisplayMin, model.DisplayMax};
        return false;
    }
    if (FFirst->Scale == TValueScale::Chlorophyll)
        return false;
    // Compared before the fields are overwritten, or the answer would be lost: after a first range
    // of 0 to 30, a model with 0 to 25 leaves with 0 to 30 and true.
    const bool same = model.Scale == FFirst->Scale && model.DisplayMin == FFirst->Min && model.DisplayMax == FFirst->Max;
    model.Scale = FFirst->Scale;
    model.DisplayMin = FFirst->Min;
    model.DisplayMax = FFirst->Max;
    return !same;
}

} // namespace quorin
