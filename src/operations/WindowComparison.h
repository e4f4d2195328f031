// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LoadedProduct.h"
#include "ProductComparison.h"
#include "ViewOverlays.h"

#include <memory>
#include <string>

namespace quorin {

class TLoadFeedback;

// What the window needs to set the product shown against another: the
// other product opened and painted as any product is (for the swipe), the
// change painted on its diverging scale as a product of its own (for the
// change view and its read-out), and the figures of the panel.
struct TWindowComparison {
    std::string OtherName; // the file asked for
    std::unique_ptr<TLoadedProduct> Other;
    std::unique_ptr<TLoadedProduct> Change;
    std::string Figures; // the lines `--info --compare` prints
};

// Opens `other` with the same read options, compares `product` with it by
// the variable's default operation and paints both. On the calling thread
// (a worker's): raises what opening raises, EProductsNotComparable with its
// reason, and ELoadCancelled when the feedback asks to stop.
std::unique_ptr<TWindowComparison> PrepareComparison(const TProductModelPtr& product, const std::string& other,
                                                     const TReadOptions& read, TLoadFeedback& feedback);

// Draws `overlays` over the native pictures of the other product and of the
// change, as PrepareComparison painted them: the lines the product shown
// carries in its own (see TProductDocument::NativeOverlays), so that both
// sides of the swipe and the change view show the same coasts, borders,
// tracks and graticule.
void DrawComparisonLines(TWindowComparison& comparison, const TViewOverlays& overlays);
// The same once the lines changed: the cells are painted afresh first, so
// that lines taken away go.
void RedrawComparisonLines(TWindowComparison& comparison, const TViewOverlays& overlays);

} // namespace quorin
