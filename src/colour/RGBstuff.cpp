// SPDX-License-Identifier: GPL-3.0-or-later
#include "RGBstuff.h"

#include <algorithm>
#include <cmath>

namespace quorin {

using Ext = long double;

// H, S and V are copies, so a caller may pass the same variables as inputs and outputs. Each
// intermediate is worked out in Ext and rounded to float once. H = 210, S = 0.5, V = 1 gives h =
// 3.5, sector 3, f = 0.5, p = 0.5 and q = 0.75, hence R, G, B = 0.5, 0.75, 1.
void HSVtoRGB(float& R, float& G, float& B, float H, float S, float V)
{
    // A grey has no hue: it returns before H is looked at, so even a NaN hue gives a result here.
    if (S == 0) {
        R = G = B = V;
        return;
    }
    // 360 is folded to 0, or it would land in sector 6 and leave the outputs unset.
    const float h = static_cast<float>(static_cast<Ext>(H == 360 ? 0.0f : H) / 60);
    const Ext sectorExt = std::trunc(static_cast<Ext>(h));
    const float f = static_cast<float>(static_cast<Ext>(h) - sectorExt);
    const float p = static_cast<float>((1 - static_cast<Ext>(S)) * V);
    const float q = static_cast<float>((1 - static_cast<Ext>(S) * f) * V);
    const float t = static_cast<float>((1 - static_cast<Ext>(S) * (1 - static_cast<Ext>(f))) * V);
    // Hues outside the six sectors, NaN included, leave the outputs alone.
    if (!(sectorExt >= 0 && sectorExt <= 5))
        return;
    switch (static_cast<int>(sectorExt)) {
    case 0: R = V; G = t; B = p; break;
    case 1: R = q; G = V; B = p; break;
    case 2: R = p; G = V; B = t; break;
    case 3: R = p; G = q; B = V; break;
    case 4: R = t; G = p; B = V; break;
    case 5: R = V; G = p; B = q; break;
    }
}

void RGBtoHSV(float& H, float& S, float& V, float R, float G, float B)
{
    const float m = std::min({R, G, B});
    V = std::max({R, G, B});
    const float d = static_cast<float>(static_cast<Ext>(V) - m);
    S = V == 0 ? 0.0f : static_cast<float>(static_cast<Ext>(d) / V);
    // Black and greys end here, which also keeps a zero d out of the divisions below.
    if (S == 0) {
        H = 0;
        return;
    }
    // On a tie for the largest the first branch wins, without changing the hue: R = G = 1, B = 0
    // gives 60 by either formula.
    if (R == V)
        H = static_cast<float>((static_cast<Ext>(G) - B) * 60 / d);
    else if (G == V)
        H = static_cast<float>((static_cast<Ext>(B) - R) * 60 / d + 120);
    else
        H = static_cast<float>((static_cast<Ext>(R) - G) * 60 / d + 240);
    // Only the red branch goes below 0, when B exceeds G: 1, 0, 0.5 gives -30, stored as 330.
    if (H < 0)
        H = static_cast<float>(static_cast<Ext>(H) + 360);
}

} // namespace quorin
